// Passing over blocks of ids by the name filter, and matching OR lists in one
// pass, must never change a result: every query runs through the fast paths
// and through plain matching of every entry, and the lists must be identical.

#include <gtest/gtest.h>

#include <random>

#include "core/base/thread_pool.h"
#include "core/base/unicode.h"
#include "core/index/name_order.h"
#include "core/query/query_compile.h"
#include "core/query/query_match.h"
#include "core/query/search_generation.h"
#include "core/search/search_matching.h"

namespace nv {
namespace {

// Names from syllables: Latin in mixed case, Greek with final and capital
// sigma, Arabic, digits and separators, so that rare and common substrings of
// every script occur.
std::string random_name(std::mt19937_64& rng) {
  static const char* const parts[] = {"rep",  "ort", "Rep", "ORT", "no",   "tes", "_",  "-",  "1",   "42",
                                      "zz",   "qx",  "caf\xC3\xA9", "\xC3\x89", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3",
                                      "\xCE\xBF\xCE\xB4\xCF\x8C\xCF\x82", "\xCE\xA3\xCE\x8A\xCE\xA3\xCE\xA5\xCE\xA6\xCE\x9F\xCE\xA3",
                                      "\xD9\x85\xD8\xAF\xD8\xB1\xD8\xB3\xD8\xA9", "\xD8\xA3\xD8\xAD\xD9\x85\xD8\xAF",
                                      "back", "up", "draft", "doc", " ", "x", "y"};
  static const char* const exts[] = {"", ".txt", ".PDF", ".tar.gz", "."};
  std::string name;
  const int n = 1 + static_cast<int>(rng() % 5);
  for (int i = 0; i < n; ++i) name += parts[rng() % std::size(parts)];
  name += exts[rng() % std::size(exts)];
  return name;
}

IndexStore random_index(std::uint64_t seed, PoolLimits limits = {}) {
  std::mt19937_64 rng(seed);
  IndexStore s(limits);
  std::vector<EntryId> folders;
  for (const char* root : {"/r", "/r b", "/q"}) folders.push_back(s.insert_entry_next(root, kNoEntry, true, 0, 1));
  auto add = [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const bool folder = rng() % 7 == 0;
      const EntryId parent = folders[rng() % folders.size()];
      if (rng() % 60 == 0) {  // a filler hole before this one
        s.insert_entry(static_cast<EntryId>(s.entry_total() + 1), random_name(rng), parent, folder, rng() % 50,
                       100, /*ascii_fast_path=*/false);
        continue;
      }
      const EntryId id = s.insert_entry_next(random_name(rng), parent, folder, folder ? 0 : rng() % 50, 100);
      if (folder) folders.push_back(id);
    }
  };
  auto remove = [&](EntryId from) {
    std::vector<EntryId> victims;
    for (EntryId id = from; id < s.entry_total(); ++id)
      if (rng() % 30 == 0) victims.push_back(id);
    s.remove_entries(victims);
  };
  add(30000);
  refresh_name_order(s);
  remove(3);
  add(4000);  // the unordered tail
  remove(static_cast<EntryId>(s.sorted_until()));
  return s;
}

// A random piece of a random live name, in random letter case.
std::string random_substring(std::mt19937_64& rng, const IndexStore& s) {
  for (;;) {
    const auto id = static_cast<EntryId>(rng() % s.entry_total());
    if (!s.record(id).live()) continue;
    const std::string name(s.name(id));
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < name.size(); ++i)
      if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(name.size());
    if (starts.size() < 2) continue;
    const std::size_t a = rng() % (starts.size() - 1);
    const std::size_t b = a + 1 + rng() % std::min<std::size_t>(8, starts.size() - 1 - a);
    std::string piece = name.substr(starts[a], starts[b] - starts[a]);
    if (piece.find_first_of(" |<>!\"*?/:;") != std::string::npos) continue;
    if (rng() % 3 == 0) piece = to_lower(piece);
    return piece;
  }
}

class NameFilterSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    generation_ = SortGeneration::load() + 100;
    SortGeneration::store(generation_);
  }

  // The ordered matches and the tail's, by the fast paths and by the tree.
  void expect_same(const IndexStore& s, const std::string& text, const MatchOptions& options = {}) {
    const QueryNode q = compile_query(text, 0, options, /*fold=*/true);
    const bool empty = q.kind() == QueryNodeKind::EmptyQuery;
    const auto total = static_cast<std::uint32_t>(s.entry_total());
    const NameRequirements required = name_requirements_of(q);
    const MatchContext fast{s, empty, q, total, generation_, nullptr, plain_query_of(q), nullptr, &required};
    // The plain loop over every block: what a common word gets when the
    // filter is not worth testing.
    const MatchContext unfiltered{s, empty, q, total, generation_, nullptr, plain_query_of(q), nullptr, nullptr};
    const MatchContext reference{s, empty, q, total, generation_, nullptr, std::nullopt, nullptr, nullptr};
    const auto until = static_cast<std::uint32_t>(s.sorted_until());
    auto run = [&](const MatchContext& ctx) {
      return pool_.execute([&] {
        return std::pair{match_name_order_range(ctx, 0, s.name_order().size()), match_id_blocks(ctx, until)};
      });
    };
    const auto want = run(reference);
    for (const MatchContext* ctx : {&fast, &unfiltered}) {
      const auto got = run(*ctx);
      EXPECT_EQ(got.first, want.first) << "ordered part of \"" << text << "\" case=" << int(options.case_sensitive)
                                       << " ww=" << int(options.whole_word) << " filter=" << (ctx == &fast);
      EXPECT_EQ(got.second, want.second) << "tail of \"" << text << "\" filter=" << (ctx == &fast);
    }
    ++checked_;
    if (!required.empty()) ++with_requirements_;
  }

  NamedPool pool_{"search-sort", 4};
  std::uint64_t generation_ = 0;
  int checked_ = 0;
  int with_requirements_ = 0;
};

TEST_F(NameFilterSearchTest, EveryQueryGivesTheSameMatchesWithAndWithoutTheFilter) {
  const IndexStore s = random_index(11);
  const char* const table[] = {
      "zzqx", "zzqxnothing", "report", "Report", "REPORT", "repor", "ortno", "case:Report", "case:ORTrep",
      "ww:notes", "ww:rep", "back up", "backup_1", "backup_42.txt", ".tar.gz", "tar.gz",
      // Greek: capital and final sigma
      "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83",
      "\xCF\x83\xCE\xAF\xCF\x83\xCF\x85\xCF\x86\xCE\xBF\xCF\x82",
      // Arabic, with and without the letter folding of alef forms
      "\xD9\x85\xD8\xAF\xD8\xB1\xD8\xB3\xD8\xA9", "\xD8\xA7\xD8\xAD\xD9\x85\xD8\xAF", "\xD8\xA3\xD8\xAD\xD9\x85",
      "caf\xC3\xA9", "CAF\xC3\x89", "\xC3\xA9mile",
      // paths, negations, groups, ORs, filters, functions
      "path:r b/rep", "r b/rep", "/q/", "!report", "report !draft", "<rep|doc> !draft", "rep|zzqx|notes",
      "zzqx|qxzz", "report|size:>10", "file:report", "folder:report", "file:<rep|doc>", "ext:txt report",
      "size:>10 report", "regex:rep.*t", "*report*", "rep*", "*.txt", "nocase:REP", "report|REPORT|case:Rep",
      "len:>10 up", "\"back up\"", "startwith:rep", "endwith:.txt",
  };
  for (const char* text : table) {
    expect_same(s, text);
    expect_same(s, text, MatchOptions{1, 0, 0, 0});
    expect_same(s, text, MatchOptions{0, 1, 0, 0});
  }
  std::mt19937_64 rng(5);
  for (int i = 0; i < 150; ++i) {
    expect_same(s, random_substring(rng, s));
    std::string words;
    const int n = 2 + static_cast<int>(rng() % 30);
    for (int k = 0; k < n; ++k) words += (k ? "|" : "") + random_substring(rng, s);
    expect_same(s, words);
    expect_same(s, random_substring(rng, s) + " " + random_substring(rng, s), MatchOptions{rng() % 2 == 0, 0, 0, 0});
  }
  // The filter was in play for most of them.
  EXPECT_GT(with_requirements_, checked_ / 3);
}

TEST_F(NameFilterSearchTest, NamesAtTheEndOfSmallPoolsMatchAsEveryOtherName) {
  // The word scan reads 16 bytes at a time ahead of a name, up to the end of
  // its pool's allocation: with pools of 4 KiB, hundreds of names end near a
  // pool's end, where the scan must fall back to bytes (the address sanitizer
  // sees any read past the allocation).
  const IndexStore s = random_index(17, PoolLimits{4096, 1024});
  ASSERT_GT(s.pools().pool_count(), 100u);
  for (const char* text : {"x", "y", "1", "z", "up", "rt", "zz", ".txt", "ort", "report", "ortno", "draft.txt",
                           "file:x", "!y", "folder:up", "\xCF\x83", "\xD9\x85\xD8\xAF"})
    expect_same(s, text);
  std::mt19937_64 rng(9);
  for (int i = 0; i < 60; ++i) expect_same(s, random_substring(rng, s));
}

TEST_F(NameFilterSearchTest, FewMatchesAreSortedOnlyWhileTheOrderHoldsEveryId) {
  // Few matches over the whole order are collected and sorted instead of
  // read back through the order; a hole filled below the order since must
  // not make the two ways differ.
  IndexStore s = random_index(13);
  expect_same(s, "wvkwvk");
  expect_same(s, "42 ORT");
  EntryId hole = kNoEntry;
  for (EntryId id = 0; id < s.sorted_until() && hole == kNoEntry; ++id)
    if (!s.record(id).live() && s.record(id).name_len == 0) hole = id;
  ASSERT_NE(hole, kNoEntry);
  s.insert_entry(hole, "wvkwvk filled", 0, false, 1, 1, /*ascii_fast_path=*/true);
  ASSERT_FALSE(s.name_order_holds_every_live_id());
  expect_same(s, "wvkwvk");
  expect_same(s, "42 ORT");
}

TEST_F(NameFilterSearchTest, SuffixAndPrefixWildcardsMatchAsTheWildcardWalk) {
  // "*.pdf" and "report*" are compared as bytes at the name's end or start;
  // the general walk compares characters. Names here include ill-formed
  // bytes just before a suffix (stored repaired as U+FFFD), names shorter
  // than the suffix, names that are the suffix, and upper-case and non-ASCII
  // endings, in the ordered part and in the tail.
  IndexStore s = random_index(21);
  const char* const odd[] = {
      "x\xE2.pdf", "\xF0\x9F.pdf", "\xC3.txt", "a\xFF\xC3\xA9", "\xE2\x82\xC3\xA9", "\xC3\xA9",
      ".pdf", "pdf", "f", ".", "REPORT.PDF", "Report.Pdf", "report", "re", "x.tar.gz", "tar.gz", ".tar.gz.bak",
      "caf\xC3\xA9", "CAF\xC3\x89", "\xCE\xBF\xCE\xB4\xCF\x8C\xCF\x82", "\xCE\x9F\xCE\x94\xCE\x8C\xCE\xA3",
      "\xD9\x85\xD8\xAF\xD8\xB1\xD8\xB3\xD8\xA9", "\xD9\x85\xD8\xAF\xD8\xB1\xD8\xB3\xD9\x87",
      "\xEF\xBF\xBD.pdf", "\xFF.pdf", "a*b.pdf", "**", "x\xEF\xBF\xBD"};
  for (int pass = 0; pass < 2; ++pass) {
    for (const char* name : odd)
      for (bool folder : {false, true}) s.insert_entry_next(name, 0, folder, 1, 100);
    if (pass == 0) refresh_name_order(s);
  }
  // Each of these takes the byte loop: the test would prove nothing otherwise.
  const char* const fast[] = {
      "*.pdf", "*.PDF", "*.Pdf", "*.txt", "*.tar.gz", "*.gz", "*.", "*", "**.pdf", "*.pdf*", "*f", "*pdf",
      "*zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz.pdf", "rep*", "REP*", "Report*", "re*",
      "report*", "*ort*", "*\xC3\xA9", "*\xC3\x89", "caf\xC3\xA9*", "*\xCF\x82", "*\xCE\xA3",
      "*\xD8\xB3\xD8\xA9", "*\xD8\xB3\xD9\x87", "*\xD8\xA9", "!*.pdf", "file:*.pdf", "folder:*.txt",
      "*.txt *rep*", "rep* !*.txt", "nocase:*.PDF", "case:*.PDF", "endwith:.PDF", "startwith:Rep"};
  for (const char* text : fast) {
    for (const MatchOptions& options : {MatchOptions{}, MatchOptions{1, 0, 0, 0}, MatchOptions{0, 1, 0, 0}}) {
      EXPECT_TRUE(plain_query_of(compile_query(text, 0, options, true)).has_value()) << text;
      expect_same(s, text, options);
    }
  }
  // Left to the walk: "?", a "*" inside, U+FFFD (which ill-formed bytes read
  // as), paths, and an OR with an anchored item.
  for (const char* text : {"*.p?f", "r*t.pdf", "*\xEF\xBF\xBD", "*\xEF\xBF\xBD.pdf", "path:*.pdf", "*.pdf|*.txt",
                           "rep?rt*", "*qx?zz*", "*caf\xC3\xA9*ta?.gz", "zzqx*.pdf|*.tar.gz"}) {
    EXPECT_FALSE(plain_query_of(compile_query(text, 0, {}, true)).has_value()) << text;
    expect_same(s, text);
    expect_same(s, text, MatchOptions{1, 0, 0, 0});
  }
}

TEST_F(NameFilterSearchTest, RareWordsPassOverBlocksThatCannotHoldThem) {
  const IndexStore s = random_index(12);
  const QueryNode q = compile_query("wvkwvk", 0, {}, false);
  const NameRequirements required = name_requirements_of(q);
  ASSERT_FALSE(required.empty());
  std::size_t passed = 0;
  for (std::size_t b = 0; b < s.name_filter().block_count(); ++b)
    if (!block_may_match(s.name_filter(), b, required)) ++passed;
  // "wvkwvk" is in no name; nearly every block can say so.
  EXPECT_GT(passed, s.name_filter().block_count() * 8 / 10);
  EXPECT_TRUE(filter_worth_testing(s.name_filter(), required));
  // A word found in nearly every block, and a query requiring nothing, read
  // every block without testing the filter.
  EXPECT_FALSE(filter_worth_testing(s.name_filter(), name_requirements_of(compile_query("rep", 0, {}, false))));
  EXPECT_FALSE(filter_worth_testing(s.name_filter(), name_requirements_of(compile_query("*.txt", 0, {}, false))));
}

}  // namespace
}  // namespace nv
