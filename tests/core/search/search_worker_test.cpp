#include "core/search/search_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "core/content/content_file.h"
#include "core/index/entry_names.h"
#include "core/index/name_order.h"
#include "core/index/index_store.h"
#include "core/query/search_generation.h"
#include "core/search/search_fixtures.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

using namespace std::chrono_literals;
using test::QueryParams;

struct Order {
  SortKey key = SortKey::name;
  bool ascending = true;
  bool group = false;
};

// Stands in for the window: raises its generation, keeps the query key, stores
// SortGeneration and sends, as the window's request_search does.
class Window {
 public:
  explicit Window(SharedIndex index) : index(std::move(index)), worker([this] { ++repaints; }) {
    generation = SortGeneration::load() + 1000;
  }

  std::uint64_t send(const QueryParams& q, const Order& o, SearchRequestKind kind) {
    const std::uint64_t g = ++generation;
    if (kind == SearchRequestKind::query_changed) query_key = g;
    SortGeneration::store(g);
    SearchRequest r;
    r.query = q.text;
    r.index = index;
    r.progress = new_index_progress();
    if (kind == SearchRequestKind::order_only) r.progress->phase.store(kSearchPhaseSorting);
    r.generation = g;
    r.query_key = query_key;
    r.filter = q.filter;
    r.options = q.options;
    r.fold = q.fold;
    r.ascending = o.ascending;
    r.group = o.group;
    r.sort_key = o.key;
    last_progress = r.progress;
    EXPECT_TRUE(worker.send(std::move(r)));
    return g;
  }

  // The result of generation g; fails the test on any other result first.
  SearchResult wait(std::uint64_t g) {
    std::optional<SearchResult> r = worker.receive_for(60s);
    EXPECT_TRUE(r.has_value()) << "no result for generation " << g;
    if (!r) return {};
    EXPECT_EQ(r->generation, g);
    return std::move(*r);
  }

  SearchResult run(const QueryParams& q, const Order& o,
                   SearchRequestKind kind = SearchRequestKind::query_changed) {
    return wait(send(q, o, kind));
  }

  SharedIndex index;
  std::atomic<int> repaints{0};
  SearchWorker worker;
  std::uint64_t generation = 0;
  std::uint64_t query_key = 0;
  std::shared_ptr<IndexProgress> last_progress;
};

// What the worker must send for a request: brute-force matches, grouping by
// the definition, std::stable_sort by the key, reversed when descending.
struct Expected {
  std::vector<EntryId> ids;
  test::ReferenceGroups groups;
};
Expected expected(const IndexStore& s, const QueryParams& q, const Order& o) {
  // The brute-force matches and groups of the last query, kept while the
  // orders of one query are checked.
  static thread_local const IndexStore* memo_store = nullptr;
  static thread_local std::string memo_key;
  static thread_local std::vector<EntryId> memo_matches;
  static thread_local test::ReferenceGroups memo_groups;
  const std::string key = q.text + '\0' + std::to_string(q.filter) + std::to_string(q.options.case_sensitive) +
                          std::to_string(q.options.path) + std::to_string(q.fold) + std::to_string(s.entry_total());
  if (memo_store != &s || memo_key != key) {
    memo_store = &s;
    memo_key = key;
    memo_matches = test::reference_matches(s, q);
    memo_groups = test::reference_groups(s, memo_matches);
  }
  Expected e;
  std::vector<EntryId> base = memo_matches;
  if (o.group) {
    e.groups = memo_groups;
    base = e.groups.list;
  }
  e.ids = test::reference_order(s, base, o.key, o.ascending);
  return e;
}

std::string describe(const QueryParams& q, const Order& o) {
  return "query \"" + q.text + "\" filter " + std::to_string(q.filter) + " case " +
         std::to_string(q.options.case_sensitive) + " path " + std::to_string(q.options.path) + " fold " +
         std::to_string(q.fold) + " key " + std::string(sort_key_label(o.key)) +
         (o.ascending ? " asc" : " desc") + (o.group ? " grouped" : "");
}

void expect_result(const IndexStore& s, const SearchResult& r, const QueryParams& q, const Order& o) {
  const Expected e = expected(s, q, o);
  ASSERT_TRUE(r.ids) << describe(q, o);
  EXPECT_EQ(*r.ids, e.ids) << describe(q, o);
  if (o.group) {
    ASSERT_TRUE(r.groups) << describe(q, o);
    EXPECT_EQ(r.groups->hidden, e.groups.hidden) << describe(q, o);
    EXPECT_EQ(r.groups->groups.size(), e.groups.groups.size()) << describe(q, o);
    for (const auto& [rep, members] : e.groups.groups) {
      auto it = r.groups->groups.find(rep);
      ASSERT_NE(it, r.groups->groups.end()) << describe(q, o) << " representative " << rep;
      EXPECT_EQ(it->second, members) << describe(q, o) << " representative " << rep;
    }
  } else {
    EXPECT_FALSE(r.groups) << describe(q, o);
  }
  ASSERT_TRUE(r.parents && r.folder_flags) << describe(q, o);
  ASSERT_EQ(r.parents->size(), s.entry_total());
  ASSERT_EQ(r.folder_flags->size(), s.entry_total());
  for (EntryId id = 0; id < s.entry_total(); ++id) {
    ASSERT_EQ((*r.parents)[id], EntryId{s.record(id).parent}) << id;
    ASSERT_EQ((*r.folder_flags)[id], std::uint8_t{s.record(id).is_folder}) << id;
  }
}

const std::vector<QueryParams>& query_table() {
  static const std::vector<QueryParams> table = [] {
    std::vector<QueryParams> t;
    for (const char* text : {"", "a", "re", "report", "REPORT", "b c", "*.txt", "rep*", "a*", "readme*", "!a",
                             "a | z", "<a | b> !txt", "ww:a", "regex:^[ab]", "folder:", "file:", "\"x y\"",
                             "caf\xC3\xA9", "\xD9\x85\xD8\xAF", ".", "zzz-nothing"})
      t.push_back({text});
    t.push_back({"Report", 0, {1, 0, 0, 0}});  // Match Case
    t.push_back({"r b/", 0, {0, 0, 1, 0}});    // Match Path
    t.push_back({"a", 5});                     // filter Folders
    t.push_back({"", 3});                      // filter Document, empty text
    t.push_back({"\xD9\x85\xD8\xAF", 0, {}, true});  // Arabic folding
    return t;
  }();
  return table;
}

class SearchWorkerTest : public ::testing::Test {};

TEST_F(SearchWorkerTest, ResultsEqualBruteForceForEveryQueryOrderDirectionAndGrouping) {
  // Ordered part, removed entries on both sides and filler holes, and an
  // unordered tail; enough entries for several blocks of 8192.
  SharedIndex index = make_shared_index(test::make_random_index(42, 20000, 7000));
  const IndexStore& s = *index->read();
  ASSERT_GT(s.removed_count(), 0u);
  ASSERT_LT(s.sorted_until(), s.entry_total());
  Window w(index);
  for (const QueryParams& q : query_table()) {
    bool first = true;
    for (bool group : {false, true}) {
      for (SortKey key : kSortKeys) {
        for (bool ascending : {true, false}) {
          const Order o{key, ascending, group};
          // Query changes and order-only changes must give the same lists.
          const auto kind = first ? SearchRequestKind::query_changed : SearchRequestKind::order_only;
          first = false;
          SearchResult r = w.run(q, o, kind);
          expect_result(s, r, q, o);
          if (::testing::Test::HasFailure()) return;
        }
      }
    }
  }
}

TEST_F(SearchWorkerTest, IndexWithoutNameOrderGivesMatchesSortedByName) {
  SharedIndex index = make_shared_index(test::make_random_index(5, 12000, 0, 30, /*build_order=*/false));
  const IndexStore& s = *index->read();
  ASSERT_EQ(s.sorted_until(), 0u);
  Window w(index);
  for (const char* text : {"", "a", "re*", "!b"}) {
    for (SortKey key : {SortKey::name, SortKey::path}) {
      const QueryParams q{text};
      const Order o{key, true, true};
      expect_result(s, w.run(q, o), q, o);
    }
  }
}

TEST_F(SearchWorkerTest, EmptyQueryWithoutRemovedEntriesIsTheNameOrderThenTheTail) {
  SharedIndex index = make_shared_index(test::make_random_index(9, 9000, 3000, /*remove_one_in=*/0));
  const IndexStore& s = *index->read();
  Window w(index);
  SearchResult r = w.run({}, {});
  std::vector<EntryId> tail;
  for (EntryId id = static_cast<EntryId>(s.sorted_until()); id < s.entry_total(); ++id)
    if (s.record(id).live()) tail.push_back(id);
  std::sort(tail.begin(), tail.end(), [&](EntryId a, EntryId b) { return compare_by_name(s, a, b) < 0; });
  std::vector<EntryId> want;
  std::merge(s.name_order().begin(), s.name_order().end(), tail.begin(), tail.end(), std::back_inserter(want),
             [&](EntryId a, EntryId b) { return compare_by_name(s, a, b) < 0; });
  ASSERT_EQ(s.removed_count(), 0u);
  EXPECT_EQ(*r.ids, want);
  expect_result(s, r, {}, {});
}

TEST_F(SearchWorkerTest, EmptyIndexGivesEmptyLists) {
  SharedIndex index = make_shared_index();
  Window w(index);
  for (bool group : {false, true}) {
    SearchResult r = w.run({"a"}, {SortKey::path, false, group});
    EXPECT_TRUE(r.ids->empty());
    EXPECT_TRUE(r.parents->empty());
    EXPECT_TRUE(r.folder_flags->empty());
    EXPECT_EQ(bool(r.groups), group);
  }
}

TEST_F(SearchWorkerTest, KeptParentSnapshotFollowsAppendsAndFilledHoles) {
  // The worker keeps the last parent snapshot while the store's layout is
  // unchanged and extends it by appended entries; a filled hole changes the
  // layout and makes it take a new one. Either way it must equal the store.
  SharedIndex index = make_shared_index(test::make_random_index(21, 9000, 500));
  Window w(index);
  auto expect_snapshot_of_store = [&](const SearchResult& r, const char* when) {
    auto lock = index->read();
    ASSERT_EQ(r.parents->size(), lock->entry_total()) << when;
    for (EntryId id = 0; id < lock->entry_total(); ++id) {
      ASSERT_EQ((*r.parents)[id], EntryId{lock->record(id).parent}) << when << " id " << id;
      ASSERT_EQ((*r.folder_flags)[id], std::uint8_t{lock->record(id).is_folder}) << when << " id " << id;
    }
  };
  const QueryParams q{"report"};
  SearchResult first = w.run(q, {});
  expect_snapshot_of_store(first, "first");
  SearchResult same = w.run(QueryParams{"notes"}, {});
  EXPECT_EQ(same.parents, first.parents);  // nothing changed: the same lists

  EntryId hole = 0;
  {
    auto s = index->write();
    const EntryId folder = s->insert_entry_next("new folder", 0, true, 0, 5);
    s->insert_entry_next("report appended", folder, false, 3, 5);
    hole = static_cast<EntryId>(s->entry_total());
    s->insert_entry(hole + 1, "after the hole", folder, false, 1, 5, /*ascii_fast_path=*/true);
  }
  SearchResult appended = w.run(q, {});
  EXPECT_NE(appended.parents, first.parents);
  expect_snapshot_of_store(appended, "after appending");

  {
    auto s = index->write();
    s->insert_entry(hole, "report in the hole", 1, true, 0, 5, /*ascii_fast_path=*/true);
  }
  SearchResult filled = w.run(q, {});
  expect_snapshot_of_store(filled, "after filling a hole");
  EXPECT_EQ((*filled.parents)[hole], EntryId{1});
  EXPECT_EQ((*filled.folder_flags)[hole], 1);
}

TEST_F(SearchWorkerTest, OrderChangesReuseTheMatchesAndTheirLists) {
  SharedIndex index = make_shared_index(test::make_random_index(11, 6000, 900));
  Window w(index);
  const QueryParams q{"re"};
  SearchResult first = w.run(q, {SortKey::name, true, false});
  EXPECT_EQ(w.last_progress->finished.load(), true);

  // A column header click: same lists, no rematch.
  SearchResult by_size = w.run(q, {SortKey::size, true, false}, SearchRequestKind::order_only);
  EXPECT_EQ(by_size.parents, first.parents);
  EXPECT_EQ(by_size.folder_flags, first.folder_flags);

  // Name ascending again is the matches list itself.
  SearchResult by_name = w.run(q, {SortKey::name, true, false}, SearchRequestKind::order_only);
  EXPECT_EQ(by_name.ids, first.ids) << "shared, not copied";

  // The same text sent as a changed query matches again; the index did not
  // change, so the parent snapshot is the one already sent.
  SearchResult again = w.run(q, {SortKey::name, true, false});
  EXPECT_NE(again.ids, first.ids);
  EXPECT_EQ(*again.ids, *first.ids);
  EXPECT_EQ(again.parents, first.parents);

  // A new index handle with an unchanged query key matches again.
  Window w2(make_shared_index(test::make_random_index(11, 6000, 900)));
  w2.run(q, {});
  SearchResult same_handle = w2.run(q, {SortKey::path, true, false}, SearchRequestKind::order_only);
  w2.index = make_shared_index(test::make_random_index(12, 100, 10));
  SearchResult new_handle = w2.run(q, {SortKey::path, true, false}, SearchRequestKind::order_only);
  EXPECT_NE(new_handle.parents, same_handle.parents);
  expect_result(*w2.index->read(), new_handle, q, {SortKey::path, true, false});
}

TEST_F(SearchWorkerTest, DirectionAndNameOrderChangesNeedNoIndexLock) {
  // While a writer holds the index, a change of direction of a cached order
  // and a switch back to Name ascending are still answered: they only reverse
  // or share lists.
  SharedIndex index = make_shared_index(test::make_random_index(13, 5000, 500));
  Window w(index);
  const QueryParams q{"a"};
  SearchResult size_desc = w.run(q, {SortKey::size, false, false});
  SearchResult size_asc;
  SearchResult name_asc;
  {
    auto writer = index->write();
    size_asc = w.run(q, {SortKey::size, true, false}, SearchRequestKind::order_only);
    name_asc = w.run(q, {SortKey::name, true, false}, SearchRequestKind::order_only);
  }
  EXPECT_EQ(*size_asc.ids, std::vector<EntryId>(size_desc.ids->rbegin(), size_desc.ids->rend()));
  expect_result(*index->read(), size_asc, q, {SortKey::size, true, false});
  expect_result(*index->read(), name_asc, q, {SortKey::name, true, false});
}

TEST_F(SearchWorkerTest, GroupingIsDoneOnceForCachedMatches) {
  SharedIndex index = make_shared_index(test::make_random_index(17, 6000, 600));
  Window w(index);
  const QueryParams q{""};
  w.run(q, {});
  SearchResult g1 = w.run(q, {SortKey::name, true, true}, SearchRequestKind::order_only);
  SearchResult off = w.run(q, {SortKey::date_modified, false, false}, SearchRequestKind::order_only);
  EXPECT_FALSE(off.groups);
  SearchResult g2 = w.run(q, {SortKey::extension, true, true}, SearchRequestKind::order_only);
  ASSERT_TRUE(g1.groups && g2.groups);
  EXPECT_EQ(g1.groups, g2.groups) << "the cached groups are reused";
  EXPECT_GT(g1.groups->hidden, 0u);
  expect_result(*index->read(), g2, q, {SortKey::extension, true, true});
}

TEST_F(SearchWorkerTest, OutdatedRequestGivesNoResultAndNoRepaint) {
  SharedIndex index = make_shared_index(test::make_random_index(19, 2000, 100));
  Window w(index);
  w.run({"a"}, {});
  // The repaint request follows the send; wait for it.
  for (int i = 0; i < 500 && w.repaints.load() == 0; ++i) std::this_thread::sleep_for(10ms);
  const int repaints = w.repaints.load();
  EXPECT_EQ(repaints, 1);

  // Generation g is outdated before the worker can do anything for it (a
  // writer holds the index meanwhile, so the worker checks again after it).
  std::uint64_t g = 0;
  std::shared_ptr<IndexProgress> stale_progress;
  {
    auto writer = index->write();
    g = w.send({"b"}, {}, SearchRequestKind::query_changed);
    stale_progress = w.last_progress;
    SortGeneration::store(g + 1);
  }
  EXPECT_FALSE(w.worker.receive_for(300ms).has_value());
  EXPECT_FALSE(stale_progress->finished.load());
  EXPECT_EQ(w.repaints.load(), repaints);

  // The window's next request is answered as usual.
  w.generation = g + 1;
  expect_result(*index->read(), w.run({"b"}, {}), {"b"}, {});
}

TEST_F(SearchWorkerTest, OnlyTheNewestOfRequestsSentWhileBusyIsAnswered) {
  SharedIndex index = make_shared_index(test::make_random_index(23, 3000, 300));
  Window w(index);
  std::uint64_t newest = 0;
  std::vector<std::shared_ptr<IndexProgress>> older;
  {
    // A writer keeps the worker waiting for the read lock (or the requests
    // pile up in the channel before it takes the first one).
    auto writer = index->write();
    w.send({"a"}, {}, SearchRequestKind::query_changed);
    std::this_thread::sleep_for(50ms);
    older.push_back(w.last_progress);
    w.send({"b"}, {SortKey::size, true, false}, SearchRequestKind::query_changed);
    older.push_back(w.last_progress);
    w.send({"c"}, {SortKey::path, true, false}, SearchRequestKind::query_changed);
    older.push_back(w.last_progress);
    newest = w.send({"re"}, {SortKey::date_modified, false, true}, SearchRequestKind::query_changed);
  }
  SearchResult r = w.wait(newest);
  expect_result(*index->read(), r, {"re"}, {SortKey::date_modified, false, true});
  EXPECT_FALSE(w.worker.receive_for(200ms).has_value());
  for (auto& p : older) EXPECT_FALSE(p->finished.load());
  EXPECT_EQ(w.repaints.load(), 1);
}

TEST_F(SearchWorkerTest, RequestStormFromSeveralThreads) {
  // Several threads play the window at once (one at a time through a lock, as
  // the one GUI thread would): typing, column clicks, direction and grouping
  // changes, as fast as they can. Results must come out in strictly growing
  // generations, each equal to the brute-force answer of its own request, and
  // the last request must be answered.
  SharedIndex index = make_shared_index(test::make_random_index(29, 40000, 9000));
  const IndexStore& s = *index->read();
  Window w(index);

  struct Sent {
    QueryParams q;
    Order o;
  };
  std::mutex mu;
  std::map<std::uint64_t, Sent> sent;
  QueryParams current_query;
  Order current_order;
  std::uint64_t last_generation = 0;

  const auto& queries = query_table();
  auto storm = [&](unsigned seed) {
    std::mt19937_64 rng(seed);
    for (int i = 0; i < 120; ++i) {
      {
        std::lock_guard lk(mu);
        SearchRequestKind kind = SearchRequestKind::order_only;
        switch (rng() % 4) {
          case 0:
            current_query = queries[rng() % queries.size()];
            kind = SearchRequestKind::query_changed;
            break;
          case 1:
            current_order.key = kSortKeys[rng() % 5];
            break;
          case 2:
            current_order.ascending = !current_order.ascending;
            kind = SearchRequestKind::query_changed;  // the Sort by menu's direction entries
            break;
          default:
            current_order.group = !current_order.group;
            break;
        }
        last_generation = w.send(current_query, current_order, kind);
        sent[last_generation] = {current_query, current_order};
      }
      // Bursts of requests with pauses between them, so that some requests
      // are answered and the rest are cut off at every stage of their work.
      if (rng() % 6 == 0) std::this_thread::sleep_for(std::chrono::microseconds(rng() % 60000));
    }
  };

  std::vector<SearchResult> results;
  bool storming = true;  // under mu
  std::thread collector([&] {
    // Collects until the last request's result arrives; gives up a minute
    // after the storm ended (the test then fails below instead of hanging).
    std::optional<std::chrono::steady_clock::time_point> deadline;
    for (;;) {
      auto r = w.worker.receive_for(100ms);
      std::lock_guard lk(mu);
      if (r) results.push_back(std::move(*r));
      if (storming) continue;
      if (!results.empty() && results.back().generation == last_generation) return;
      if (!deadline) deadline = std::chrono::steady_clock::now() + 60s;
      if (std::chrono::steady_clock::now() > *deadline) return;
    }
  });
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 4; ++t) threads.emplace_back(storm, 100 + t);
  for (auto& t : threads) t.join();
  {
    std::lock_guard lk(mu);
    storming = false;
  }
  collector.join();

  ASSERT_FALSE(results.empty());
  EXPECT_EQ(results.back().generation, last_generation) << "the newest request is always answered";
  for (size_t i = 1; i < results.size(); ++i)
    EXPECT_LT(results[i - 1].generation, results[i].generation) << "an older result after a newer one";
  // Each published result answers its own request exactly.
  std::map<std::tuple<std::string, std::uint64_t, int, int, bool, int, bool, bool>, Expected> memo;
  for (const SearchResult& r : results) {
    const Sent& req = sent.at(r.generation);
    auto key = std::make_tuple(req.q.text, req.q.filter, int(req.q.options.case_sensitive), int(req.q.options.path),
                               req.q.fold, int(req.o.key), req.o.ascending, req.o.group);
    auto it = memo.find(key);
    if (it == memo.end()) it = memo.emplace(key, expected(s, req.q, req.o)).first;
    ASSERT_EQ(*r.ids, it->second.ids) << "generation " << r.generation << ": " << describe(req.q, req.o);
    EXPECT_EQ(bool(r.groups), req.o.group);
  }
  std::uint64_t longest = 0;
  for (const SearchResult& r : results) longest = std::max<std::uint64_t>(longest, r.elapsed.count());
  std::printf("storm: %zu requests, %zu results, longest answer %.1f ms\n", sent.size(), results.size(),
              static_cast<double>(longest) / 1e6);
}

TEST_F(SearchWorkerTest, SearchesRunWhileWritersChangeTheIndex) {
  // Inserts and removals under the write lock between searches: every result
  // holds only ids that existed and matched, in the order asked for, with
  // lists covering them.
  SharedIndex index = make_shared_index(test::make_random_index(31, 8000, 1000));
  Window w(index);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    std::mt19937_64 rng(3);
    while (!stop) {
      {
        auto s = index->write();
        for (int i = 0; i < 200; ++i) s->insert_entry_next("report" + std::to_string(rng() % 100), 0, false, rng() % 5, 1);
        std::vector<EntryId> victims{static_cast<EntryId>(3 + rng() % (s->entry_total() - 3))};
        s->remove_entries(victims);
        if (rng() % 10 == 0) refresh_name_order(*s);
      }
      std::this_thread::sleep_for(1ms);
    }
  });
  for (int i = 0; i < 60; ++i) {
    const Order o{kSortKeys[i % 5], i % 2 == 0, i % 3 == 0};
    SearchResult r = w.run({"report"}, o, i % 4 == 0 ? SearchRequestKind::query_changed : SearchRequestKind::order_only);
    auto s = index->read();
    std::set<EntryId> seen;
    for (EntryId id : *r.ids) {
      ASSERT_LT(id, r.parents->size());
      ASSERT_TRUE(seen.insert(id).second) << "duplicate id " << id;
      EXPECT_NE(std::string(s->lower_name(id)).find("report"), std::string::npos);
    }
    // Sorted by the key over the entries (their names and sizes never change).
    std::vector<EntryId> ascending = *r.ids;
    if (!o.ascending) std::reverse(ascending.begin(), ascending.end());
    for (size_t k = 1; k < ascending.size(); ++k) {
      if (o.key == SortKey::size) {
        ASSERT_LE(compare_by_size(*s, ascending[k - 1], ascending[k]), 0);
      }
      if (o.key == SortKey::name && !o.group) {
        ASSERT_LT(compare_by_name(*s, ascending[k - 1], ascending[k]), 0);
      }
    }
  }
  stop = true;
  writer.join();
}

TEST_F(SearchWorkerTest, StoreReplacedBehindTheSameHandleIsMatchedAgain) {
  // A writer may replace the whole store behind the handle. Reusing matches
  // made from the old, larger store would read ids past the new table; the
  // worker matches again instead.
  SharedIndex index = make_shared_index(test::make_random_index(37, 9000, 100));
  Window w(index);
  w.run({"a"}, {});
  {
    auto s = index->write();
    *s = test::make_random_index(38, 50, 5);
  }
  for (SortKey key : {SortKey::size, SortKey::path}) {
    for (bool group : {false, true}) {
      const Order o{key, true, group};
      SearchResult r = w.run({"a"}, o, SearchRequestKind::order_only);
      expect_result(*index->read(), r, {"a"}, o);
    }
  }
}

TEST_F(SearchWorkerTest, ContentTermsReadFilesForTheCurrentSearch) {
  // The worker stores each request's generation in its thread's slot before it
  // compiles, so content terms read files while their search is current.
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "nvfind-worker-XXXXXX").string();
  const fs::path root = mkdtemp(tmpl.data());
  std::ofstream(root / "a.txt") << "hello there";
  std::ofstream(root / "b.txt") << "nothing";
  std::ofstream(root / "c.md") << "HELLO again";
  fs::create_directory(root / "hello-folder");
  IndexStore store;
  const EntryId r = store.insert_entry_next(root.string(), kNoEntry, true, 0, 1);
  for (const char* name : {"a.txt", "b.txt", "c.md"})
    store.insert_entry_next(name, r, false, fs::file_size(root / name), 1);
  store.insert_entry_next("hello-folder", r, true, 0, 1);
  store.insert_entry_next("gone.txt", r, false, 5, 1);
  refresh_name_order(store);
  SharedIndex index = make_shared_index(std::move(store));
  Window w(index);
  SearchResult res = w.run({"content:hello"}, {});
  std::vector<std::string> names;
  {
    auto s = index->read();
    for (EntryId id : *res.ids) names.emplace_back(s->name(id));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "c.md"}));
  SearchResult md = w.run({"content:hello *.md"}, {SortKey::size, false, false});
  EXPECT_EQ(md.ids->size(), 1u);
  std::error_code ec;
  fs::remove_all(root, ec);
}

// A folder of text files and a store over them: the root, then the files in
// the order given.
class ContentSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_ / "a.txt") << "hello there";
    std::ofstream(dir_ / "b.txt") << "nothing";
    std::ofstream(dir_ / "c.txt") << "hello again";
  }
  void TearDown() override { set_content_open_hook({}); }

  IndexStore store_of(std::initializer_list<const char*> names) {
    IndexStore store;
    const EntryId r = store.insert_entry_next(dir_.path(), kNoEntry, true, 0, 1);
    for (const char* name : names) store.insert_entry_next(name, r, false, 11, 1);
    refresh_name_order(store);
    return store;
  }

  static std::vector<std::string> names_of(const SharedIndex& index, const SearchResult& r) {
    std::vector<std::string> names;
    auto s = index->read();
    for (EntryId id : *r.ids) names.emplace_back(s->name(id));
    return names;
  }

  testing::TempDir dir_;
};

TEST_F(ContentSearchTest, AWriterIsNotHeldUpWhileFilesAreRead) {
  // Reading files takes long over many of them. The lock prefers writers, so a
  // writer waiting behind a search would hold up every reader, the window's
  // too. While the search reads its first file, a writer takes the index, adds
  // a file and removes one; the answer fits the index as the writer left it.
  SharedIndex index = make_shared_index(store_of({"a.txt", "b.txt"}));
  std::future<void> writer;
  std::atomic<bool> writer_done{false};
  std::once_flag once;
  set_content_open_hook([&](const std::string&) {
    std::call_once(once, [&] {
      writer = std::async(std::launch::async, [&] {
        auto w = index->write();
        w->insert_entry_next("c.txt", 0, false, 11, 1);
        const EntryId a = 1;
        w->remove_entries(std::span<const EntryId>(&a, 1));
      });
      // Had the search kept the read lock, the writer would still wait here.
      writer_done = writer.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    });
  });
  Window w(index);
  SearchResult r = w.run({"content:hello"}, {});
  EXPECT_TRUE(writer_done.load()) << "the writer waited for the content search";
  if (writer.valid()) writer.wait();
  EXPECT_EQ(names_of(index, r), std::vector<std::string>{"c.txt"});
}

TEST_F(ContentSearchTest, AnAnswerNeverComesFromAnotherEntrysFile) {
  // The store behind the handle is replaced while the files are read: id 1,
  // read as a.txt, is now b.txt. Its answer must come from b.txt.
  SharedIndex index = make_shared_index(store_of({"a.txt", "b.txt"}));
  std::once_flag once;
  set_content_open_hook([&](const std::string&) {
    std::call_once(once, [&] {
      std::thread([&] { *index->write() = store_of({"b.txt", "a.txt"}); }).join();
    });
  });
  Window w(index);
  SearchResult r = w.run({"content:hello | content:nothing"}, {});
  EXPECT_EQ(names_of(index, r), (std::vector<std::string>{"a.txt", "b.txt"}));
  SearchResult hello = w.run({"content:hello"}, {});
  ASSERT_EQ(hello.ids->size(), 1u);
  EXPECT_EQ((*hello.ids)[0], 2u);
}

// The files of a content search are read and matched on the search pool in
// parallel; the answer must be the one a plain sequential pass gives (each
// entry matched in turn, its file read by the term itself) and the one the
// file contents say, in the same order. A real tree: nested folders, small
// and large files (several read pieces), the word in mixed case anywhere,
// across piece boundaries, at the very ends, cut short, in other extensions.
TEST(ContentSearchTree, ParallelReadsGiveTheSequentialAnswerInOrder) {
  namespace fs = std::filesystem;
  testing::TempDir dir;
  const std::string word = "kasan_poison_slab";
  const char* const spellings[] = {"kasan_poison_slab", "KASAN_POISON_SLAB", "Kasan_Poison_Slab"};
  const char* const exts[] = {".c", ".h", ".txt", ".C"};
  std::mt19937_64 rng(4242);
  std::map<std::string, std::string> files;  // path below the root -> contents
  for (int k = 0; k < 360; ++k) {
    const std::string folder = "d" + std::to_string(k % 9) + (k % 3 ? "/sub" + std::to_string(k % 4) : "");
    std::size_t size = k % 40 == 0 ? 3 * kContentReadBytes + rng() % 1000 : rng() % 20000;
    std::string text;
    while (text.size() < size) text += "static int slab_" + std::to_string(rng() % 1000) + (rng() % 7 ? " " : "\n");
    text.resize(size);
    switch (k % 6) {
      case 0:  // somewhere inside
        text.insert(rng() % (text.size() + 1), spellings[k % 3]);
        break;
      case 1:  // across a read piece of a large file, or at the end of a small one
        if (text.size() > kContentReadBytes) text.replace(kContentReadBytes - 5, word.size(), spellings[k % 3]);
        else text += spellings[k % 3];
        break;
      case 2:  // cut short
        text.insert(rng() % (text.size() + 1), word.substr(0, word.size() - 1 - k % 5));
        break;
      case 3:  // at the start
        text = spellings[k % 3] + text;
        break;
      default:
        break;
    }
    const std::string name = folder + "/file_" + std::to_string(k) + exts[k % 4];
    files[name] = text;
    fs::create_directories(dir / folder);
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  // The store over the tree, folders first, in a shuffled order of files so
  // that name order and id order differ.
  IndexStore store;
  std::map<std::string, EntryId> folders{{"", store.insert_entry_next(dir.path(), kNoEntry, true, 0, 1)}};
  std::vector<std::string> names;
  for (const auto& [name, text] : files) names.push_back(name);
  std::shuffle(names.begin(), names.end(), rng);
  for (const std::string& name : names) {
    EntryId parent = folders[""];
    std::string path;
    for (std::size_t from = 0, slash; (slash = name.find('/', from)) != std::string::npos; from = slash + 1) {
      path = name.substr(0, slash);
      auto [it, fresh] = folders.emplace(path, kNoEntry);
      if (fresh) it->second = store.insert_entry_next(name.substr(from, slash - from), parent, true, 0, 1);
      parent = it->second;
    }
    store.insert_entry_next(name.substr(name.rfind('/') + 1), parent, false, files[name].size(), 1);
  }
  refresh_name_order(store);
  SharedIndex index = make_shared_index(std::move(store));

  auto lower = [](std::string t) {
    for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return t;
  };
  Window w(index);
  for (const char* query : {"content:kasan_poison_slab", "ext:c content:kasan_poison_slab", "content:KASAN_POISON"}) {
    SearchResult parallel = w.run({query}, {});
    auto s = index->read();
    // The sequential pass on this thread, for the generation now current.
    search_tls_slot() = SortGeneration::load();
    const std::vector<EntryId> sequential = test::reference_matches(*s, {query});
    EXPECT_EQ(*parallel.ids, sequential) << query;
    // What the contents say.
    const std::string value = lower(std::string(query).substr(std::string(query).rfind(':') + 1));
    std::vector<EntryId> wanted;
    for (EntryId id : sequential) {
      const std::string path = entry_path(*s, id).substr(dir.path().size() + 1);
      EXPECT_NE(lower(files[path]).find(value), std::string::npos) << path;
    }
    std::size_t holders = 0;
    for (const auto& [name, text] : files)
      holders += lower(text).find(value) != std::string::npos &&
                 (std::string(query).starts_with("ext:c") ? lower(name).ends_with(".c") : true);
    EXPECT_EQ(sequential.size(), holders) << query;
    EXPECT_GT(holders, 60u) << query;
  }
  search_tls_slot() = 0;
}

TEST_F(SearchWorkerTest, RequestWithoutAnIndexIsAnsweredEmpty) {
  Window w(nullptr);
  SearchResult r = w.run({"a"}, {SortKey::path, false, true});
  ASSERT_TRUE(r.ids && r.parents && r.folder_flags && r.groups);
  EXPECT_TRUE(r.ids->empty());
}

TEST_F(SearchWorkerTest, WorkerEndsWhenTheWindowGoes) {
  // Destroying the handle while a request may still run joins the worker
  // promptly: closing the window must not wait for the search to finish.
  // The bound is far above a cancelled search and far below the suite's
  // timeout, so a worker that keeps running fails here, by name.
  SharedIndex index = make_shared_index(test::make_random_index(41, 30000, 100));
  auto w = std::make_shared<Window>(index);
  w->send({""}, {SortKey::path, false, true}, SearchRequestKind::query_changed);
  auto ended = std::make_shared<std::promise<void>>();
  std::future<void> done = ended->get_future();
  // Detached, so that a worker that never ends fails this test instead of
  // hanging it; the thread keeps what it uses alive.
  std::thread([w = std::move(w), ended]() mutable {
    w.reset();
    ended->set_value();
  }).detach();
  EXPECT_EQ(done.wait_for(30s), std::future_status::ready) << "the worker outlived its window";
}

}  // namespace
}  // namespace nv
