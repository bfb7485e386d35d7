// Churn: rounds of random changes on a real tree (creates, deletes, renames,
// case-only renames, moves, files that become folders, appends; names with
// line breaks and bytes that are not UTF-8, two of which read alike in the
// index as "caf\uFFFD"), taken in by a change check and by
// live monitoring over inotify in turn, the way the window runs them: the
// check holds live changes, which the watch hands over after it. The window
// then closes with the last round's changes still pending; the index saved at
// the end must equal what `find` reports for the tree.
//
// Small by default, so it runs with every test run. A larger run by hand:
//   NVFIND_CHURN_ROUNDS=30 NVFIND_CHURN_CHANGES=40 NVFIND_CHURN_SEED=7
//   ./nvfind_core_tests --gtest_filter='Churn.*'   (with those set)
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "core/base/unicode.h"
#include "core/index/entry_names.h"
#include "core/index/index_file.h"
#include "core/index/save_job.h"
#include "core/jobs/relist_fixture.h"
#include "core/live/change_check.h"
#include "core/live/inotify_watcher.h"
#include "core/live/live_monitor.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kKey = "v2|churn";

int setting(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

// One entry as both sides can tell it: path text (bytes that are not UTF-8
// shown as U+FFFD), kind, and for files size and whole-second time. Two
// names that read alike are two rows.
struct Seen {
  std::string path;
  bool folder = false;
  std::uint64_t size = 0;
  std::int64_t mtime = 0;
  auto operator<=>(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << (s.folder ? "folder " : "file ") << s.path << " size=" << s.size << " mtime=" << s.mtime;
}

// What `find` reports for the tree.
std::multiset<Seen> find_tree(const std::string& root) {
  const std::string command = "find '" + root + "' -printf '%y\\t%s\\t%T@\\t%p\\0'";
  std::multiset<Seen> out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  std::string all;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) all.append(buf, n);
  ::pclose(p);
  std::size_t at = 0;
  while (at < all.size()) {
    const std::size_t end = all.find('\0', at);
    const std::string record = all.substr(at, end - at);
    at = end == std::string::npos ? all.size() : end + 1;
    const std::size_t t1 = record.find('\t'), t2 = record.find('\t', t1 + 1), t3 = record.find('\t', t2 + 1);
    Seen s;
    s.folder = record.substr(0, t1) == "d";
    if (!s.folder) {
      s.size = std::stoull(record.substr(t1 + 1, t2 - t1 - 1));
      s.mtime = std::stoll(record.substr(t2 + 1, t3 - t2 - 1));  // the whole seconds before the "."
    }
    s.path = lossy_utf8(record.substr(t3 + 1));
    out.insert(std::move(s));
  }
  return out;
}

std::multiset<Seen> index_rows(const IndexStore& s) {
  std::multiset<Seen> out;
  for (std::uint64_t i = 0; i < s.entry_total(); ++i) {
    const auto id = static_cast<EntryId>(i);
    const EntryRecord& r = s.record(id);
    if (!r.live()) continue;
    Seen row{entry_path(s, id), r.folder(), 0, 0};
    if (!row.folder) {
      row.size = r.size;
      row.mtime = r.mtime;
    }
    out.insert(std::move(row));
  }
  return out;
}

std::multiset<Seen> index_rows(const SharedIndex& index) { return index_rows(*index->read()); }

// Up to ten lines of what one side has and the other has not.
std::string difference(const std::multiset<Seen>& want, const std::multiset<Seen>& got) {
  std::ostringstream os;
  int shown = 0;
  for (const Seen& s : want)
    if (want.count(s) > got.count(s) && shown++ < 10) os << "\n  missing: " << s;
  for (const Seen& s : got)
    if (got.count(s) > want.count(s) && shown++ < 10) os << "\n  extra:   " << s;
  return os.str();
}

// Random changes on the tree.
class Churner {
 public:
  Churner(std::string root, unsigned seed) : root_(std::move(root)), rng_(seed) {}

  void change() {
    switch (pick(9)) {
      case 0: case 1: write(join(some_folder(), new_name()), pick(5000)); break;
      case 2: fs::create_directory(join(some_folder(), new_name()), ec_); break;
      case 3: remove(); break;
      case 4: rename_in_place(); break;
      case 5: change_case(); break;
      case 6: move(); break;
      case 7: file_to_folder(); break;
      default: append(); break;
    }
  }

 private:
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  static std::string join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

  std::string new_name() {
    static const char* const kNames[] = {"Report", "notes", "a", "B", "Photos", "data",
                                         "line\nbreak", "tab\there", "bad\xFFname", "\xFE", "caf\xC3\xA9",
                                         "Mixed Case", "x\xE2\x82", "z", "caf\xE9", "caf\xE8"};
    std::string name = kNames[pick(std::size(kNames))];
    if (pick(2) == 0) name += std::to_string(pick(40));
    return name;
  }

  // Every entry below the root (not the root), by bytes.
  std::vector<fs::path> entries(bool folders_only) {
    std::vector<fs::path> out;
    for (auto it = fs::recursive_directory_iterator(root_, ec_); !ec_ && it != fs::recursive_directory_iterator();
         it.increment(ec_)) {
      if (!folders_only || it->is_directory(ec_)) out.push_back(it->path());
    }
    ec_.clear();
    return out;
  }
  std::string some_folder() {
    std::vector<fs::path> folders = entries(true);
    if (folders.empty() || pick(4) == 0) return root_;
    return folders[pick(folders.size())].string();
  }
  std::optional<fs::path> some_entry() {
    std::vector<fs::path> all = entries(false);
    if (all.empty()) return std::nullopt;
    return all[pick(all.size())];
  }

  void write(const std::string& path, std::size_t bytes) {
    if (fs::exists(fs::symlink_status(path, ec_))) return;
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'c');
  }
  void remove() {
    if (auto e = some_entry()) fs::remove_all(*e, ec_);
  }
  void rename_to(const fs::path& from, const fs::path& to) {
    if (!fs::exists(fs::symlink_status(to, ec_))) fs::rename(from, to, ec_);
    ec_.clear();
  }
  void rename_in_place() {
    if (auto e = some_entry()) rename_to(*e, e->parent_path() / new_name());
  }
  void change_case() {
    auto e = some_entry();
    if (!e) return;
    std::string name = e->filename().string();
    for (char& c : name) c = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                                         : static_cast<char>(std::toupper(c));
    rename_to(*e, e->parent_path() / name);
  }
  void move() {
    auto e = some_entry();
    if (!e) return;
    const std::string into = some_folder();
    const std::string from = e->string();
    if (into == from || into.starts_with(from + "/")) return;  // not into itself
    rename_to(*e, fs::path(into) / e->filename());
  }
  void file_to_folder() {
    auto e = some_entry();
    if (!e || !fs::is_regular_file(*e, ec_)) return;
    fs::remove(*e, ec_);
    fs::create_directory(*e, ec_);
    write(join(e->string(), new_name()), pick(100));
  }
  void append() {
    auto e = some_entry();
    if (!e || !fs::is_regular_file(*e, ec_)) return;
    std::ofstream(*e, std::ios::binary | std::ios::app) << std::string(1 + pick(300), 'g');
  }

  std::string root_;
  std::mt19937 rng_;
  std::error_code ec_;
};

class Churn : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 6; ++i) testing::make_file(root + "/start" + std::to_string(i) + "/f" + std::to_string(i), i);
    index = testing::scan_tree(root, ExclusionMatcher{});
    worker = new_index_worker_shared(index, std::make_shared<ExclusionMatcher>(), {});
    auto p = new_index_progress();
    ASSERT_TRUE(save_index_job(index, index_path, kKey, *p, journal_step(journal)));
    ctx.worker = worker;
    ctx.repaint = [] {};
    ctx.apply = [](const SharedIndex& ix, std::span<const std::string> folders, const ExclusionMatcher& m,
                   IndexProgress& progress) { return apply_changed_folders(ix, folders, m, progress); };
  }

  void start_watch() {
    watch = start_live_watcher(ctx, std::vector<std::string>{root}, inotify_watcher_factory(), {});
    ASSERT_TRUE(watch);
  }

  // The window's F5: live changes held while the check runs; the watch goes
  // on after it, or is started anew when it lost events.
  void check() {
    worker->hold_live_changes = true;
    ChangeCheckTask t;
    t.sources = {root};
    t.index_path = index_path;
    t.key = std::string(kKey);
    t.check_lock = std::make_shared<std::mutex>();
    t.index = index;
    t.progress = new_index_progress();
    t.journal = journal;
    t.worker = worker;
    t.save_flag = std::make_shared<std::atomic<bool>>(false);
    t.save_lock = std::make_shared<std::mutex>();
    t.save_progress = new_index_progress();
    change_check_thread(std::move(t));
    if (worker->watch_lost.exchange(false)) {
      watch.reset();
      start_watch();
    }
  }

  // Waits until the index holds what is on disk; gives the difference when
  // it does not within the limit.
  std::string settle(std::chrono::seconds limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    std::multiset<Seen> disk = find_tree(root);
    while (std::chrono::steady_clock::now() < give_up) {
      if (index_rows(index) == disk) return {};
      std::this_thread::sleep_for(200ms);
    }
    return difference(disk, index_rows(index));
  }

  testing::TempDir tree{"nvfind-churn"};
  testing::TempDir data{"nvfind-churn-data"};
  std::string root = tree.path();
  std::string index_path = data / "index.bin";
  SharedIndex index;
  std::shared_ptr<IndexWorkerShared> worker;
  SharedJournalState journal = new_journal_state();
  LiveEventContext ctx;
  std::unique_ptr<LiveWatch> watch;
};

TEST_F(Churn, RandomChangesByCheckAndLiveMonitoringEndWithTheSavedIndexEqualToFind) {
  const int rounds = setting("NVFIND_CHURN_ROUNDS", 6);
  const int changes = setting("NVFIND_CHURN_CHANGES", 12);
  const auto seed = static_cast<unsigned>(setting("NVFIND_CHURN_SEED", 35));
  Churner churn(root, seed);
  start_watch();
  for (int round = 1; round <= rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + " of seed " + std::to_string(seed));
    for (int i = 0; i < changes; ++i) churn.change();
    // Odd rounds go to the check at once, while live monitoring still holds
    // them; even rounds are left to live monitoring alone.
    if (round % 2 == 1) check();
    EXPECT_EQ(settle(20s), "");
  }
  // The window closes with the last changes pending; the final save takes them.
  for (int i = 0; i < changes; ++i) churn.change();
  std::this_thread::sleep_for(300ms);  // the notifications reach the watch
  worker->hold_live_changes = true;
  watch.reset();
  apply_left_live_changes(*worker, index, ChangeSeams{}, std::vector<std::string>{root}, index_path,
                          std::string(kKey));
  auto p = new_index_progress();
  ASSERT_TRUE(save_index_job(index, index_path, kKey, *p, journal_step(journal)));
  auto saved = load_index_file(index_path, nullptr);
  ASSERT_TRUE(saved);
  const std::multiset<Seen> disk = find_tree(root);
  const std::multiset<Seen> stored = index_rows(*saved);
  EXPECT_EQ(stored.size(), disk.size());
  EXPECT_TRUE(stored == disk) << difference(disk, stored);
}

}  // namespace
}  // namespace nv
