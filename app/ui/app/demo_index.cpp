/*
 * Builds the fixed data of a demo run: an index store filled from a constant table, and a list of
 * past queries. A row's position in the table is also its entry id, so rows name their parent by
 * position and the builder must walk the table in order. The name order is computed once, after
 * the last insert.
 */
#include "ui/app/demo_index.h"

#include <algorithm>

#include "core/index/name_order.h"

namespace nv {

namespace {

struct DemoEntry {
  const char* name;
  bool folder;
  std::uint64_t size;
  // Position of the parent's row: Archive has 2, the row "تقارير 2026", whose own parent is row 1.
  EntryId parent;
};

constexpr std::int64_t kDemoTime = 1740000000;

constexpr DemoEntry kDemoEntries[] = {
    {"/", true, 0, kNoEntry},
    {"مكتبة المشاريع", true, 0, 0},
    {"تقارير 2026", true, 0, 1},
    {"Archive", true, 0, 2},
    {"Design references", true, 0, 2},
    {"Notes", true, 0, 2},
    {"Photos from the expedition", true, 0, 2},
    {"A very long folder name that stays in one stable row", true, 0, 2},
    {"Budget 2026.xlsx", false, 50412, 2},
    {"field-recording.wav", false, 23891234, 2},
    {"meeting-notes.txt", false, 4310, 2},
    {"release-package.zip", false, 1928741, 2},
    {"site-plan.pdf", false, 182773, 2},
    {"workshop-session.mp4", false, 91872230, 2},
    {"ملخص المشروع.txt", false, 2750, 2},
    {"研究ノート.md", false, 6021, 2},
};

}  // namespace

IndexStore build_demo_index() {
  IndexStore store;
  EntryId id = 0;
  for (const DemoEntry& e : kDemoEntries) {
    // A refused name is entered empty, so its id is still taken and the parent numbers keep
    // fitting.
    if (!store.insert_entry(id, e.name, e.parent, e.folder, e.size, kDemoTime, /*ascii_fast_path=*/false)) {
      store.insert_entry(id, "", e.parent, e.folder, e.size, kDemoTime, /*ascii_fast_path=*/false);
    }
    ++id;
  }
  refresh_name_order(store);
  return store;
}

std::vector<HistoryEntry> demo_history_entries() {
  // Added oldest first, so the last one is the newest.
  const std::pair<const char*, std::uint64_t> added[] = {
      {"ext:pdf workshop notes", 3}, {"صور الرحلة 2025", 6}, {"Budget 2026", 3},
      {"مخطط الموقع", 0},            {"Archive", 5},          {"تقارير 2026", 0},
  };
  std::vector<HistoryEntry> entries;
  for (const auto& [query, filter] : added) entries.push_back(HistoryEntry{query, filter});
  std::reverse(entries.begin(), entries.end());
  return entries;
}

}  // namespace nv
