#include "core/actions/selection_text.h"

#include <gtest/gtest.h>

#include "core/base/missing_time.h"

namespace nv {
namespace {

EntryId add(IndexStore& s, EntryId parent, std::string_view name, bool folder = false) {
  return s.insert_entry_next(name, parent, folder, 0, kMissingTime);
}

TEST(SelectionText, SeparatorRuleAndKinds) {
  IndexStore s;
  const EntryId root = add(s, kNoEntry, "/data", true);
  const EntryId other_root = add(s, kNoEntry, "/srv/", true);
  const EntryId file = add(s, root, "a.txt");
  const EntryId zip = add(s, root, "pack.zip");
  const EntryId zip_dir = add(s, zip, "docs", true);
  const EntryId member = add(s, zip_dir, "m.txt");
  const EntryId under_other = add(s, other_root, "b");
  const EntryId removed = add(s, root, "gone.txt");
  const EntryId gone[] = {removed};
  s.remove_entries(gone);

  struct Case {
    const char* kind;
    std::vector<EntryId> ids;
    const char* want;
  } cases[] = {
      {"copy_full", {}, ""},
      {"copy_full", {file, member, under_other}, "/data/a.txt\n/data/pack.zip/docs/m.txt\n/srv/b"},
      {"copy_name", {file, member, root}, "a.txt\nm.txt\n/data"},
      {"copy_path", {file, member, under_other}, "/data\n/data/pack.zip/docs\n/srv/"},
      // An empty item first leaves no blank line; two roots give nothing.
      {"copy_path", {root, file}, "/data"},
      {"copy_path", {root, other_root}, ""},
      // An empty item later leaves the text ending in a line feed.
      {"copy_path", {file, root}, "/data\n"},
      // Removed and unknown entries are left out.
      {"copy_full", {removed, file, 999999, removed}, "/data/a.txt"},
      {"anything else", {file}, "/data/a.txt"},
  };
  for (const Case& c : cases) {
    SelectionTextBuilder b(copy_text_of(c.kind));
    for (EntryId id : c.ids) b.add(s, id);
    EXPECT_EQ(b.take(), c.want) << c.kind << " over " << c.ids.size() << " ids";
  }
}

}  // namespace
}  // namespace nv
