/*
 * Runs queries against a small in-memory index and compares the matching paths with expected
 * lists. Most queries are evaluated twice: entry by entry, and over the candidate range of the
 * name order plus the entries added after that order was built. Both ways must agree, so a range
 * that is too narrow fails the test even if the matcher itself is right. The fixture leaves the
 * index with a removed entry and an unordered tail to exercise both cases. The last tests look at
 * the candidate range alone, comparing it with known names and with a plain scan over random ones.
 */
#include "core/query/query_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/base/unicode.h"
#include "core/index/entry_names.h"
#include "core/index/index_store.h"
#include "core/index/name_order.h"
#include "core/query/query_candidates.h"
#include "core/query/query_compile.h"
#include "core/query/query_folding.h"

namespace nv {
namespace {

// Arabic names: the six folded variants and their base letters.
#define AHMAD_HAMZA "\xD8\xA3\xD8\xAD\xD9\x85\xD8\xAF"      // أحمد (U+0623 first)
// These are macros and not constants so that the compiler can join them with neighbouring
// literals, as in "ar/" AHMAD_ALEF ".txt". Keeping the pieces as separate literals also ends a hex
// escape where it should: a following letter such as "a" in the same literal would be read as
// another hex digit.
#define AHMAD_ALEF "\xD8\xA7\xD8\xAD\xD9\x85\xD8\xAF"       // احمد (U+0627 first)
#define MADRASA_TEH "\xD9\x85\xD8\xAF\xD8\xB1\xD8\xB3\xD8\xA9"  // مدرسة (U+0629 last)
#define MADRASA_HEH "\xD9\x85\xD8\xAF\xD8\xB1\xD8\xB3\xD9\x87"  // مدرسه (U+0647 last)
#define ALA_MAKSURA "\xD8\xB9\xD9\x84\xD9\x89"              // على (U+0649 last)
#define ALI_YEH "\xD8\xB9\xD9\x84\xD9\x8A"                  // علي (U+064A last)
#define ISLAM_BELOW "\xD8\xA5\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"  // إسلام (U+0625 first)
#define ISLAM_ALEF "\xD8\xA7\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"   // اسلام
#define AMN_MADDA "\xD8\xA2\xD9\x85\xD9\x86"                // آمن (U+0622 first)
#define AMN_ALEF "\xD8\xA7\xD9\x85\xD9\x86"                 // امن
#define ISM_WASLA "\xD9\xB1\xD8\xB3\xD9\x85"                // ٱسم (U+0671 first)
#define ISM_ALEF "\xD8\xA7\xD8\xB3\xD9\x85"                 // اسم

// A small index under the root "/r":
//   files a.txt (10 B) README notes notes.txt foo-bar.txt "my foo" foobar foo_bar Café.TXT .txt
//   a.txt.bak abc ac back\slash.txt song.MP3 "cat video.mkv" cat.txt (no time)
//   folders photos.2024 docs (readme.md, a.txt 2048 B, Report.PDF, sub/deep.txt) ar (Arabic names)
// then the name order is built, notes.txt is removed and docs/late.txt added
// after it, so that the unordered tail and removed entries take part.
class QueryMatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EntryId r = add("/r", kNoEntry, true);
    for (const char* name : {"README", "notes", "notes.txt", "foo-bar.txt", "my foo", "foobar", "foo_bar",
                             "Caf\xC3\xA9.TXT", ".txt", "a.txt.bak", "abc", "ac", "back\\slash.txt",
                             "song.MP3", "cat video.mkv"})
      add(name, r, false, 100);
    add("a.txt", r, false, 10);
    add("cat.txt", r, false, 5, kMissingTime);
    add("photos.2024", r, true);
    EntryId docs = add("docs", r, true);
    add("readme.md", docs, false, 1);
    add("a.txt", docs, false, 2048);
    add("Report.PDF", docs, false, 4096, 5000);
    EntryId sub = add("sub", docs, true);
    add("deep.txt", sub, false, 7);
    EntryId ar = add("ar", r, true);
    for (const char* name : {AHMAD_HAMZA ".txt", AHMAD_ALEF ".txt", MADRASA_TEH, MADRASA_HEH, ALA_MAKSURA,
                             ALI_YEH, ISLAM_BELOW, AMN_MADDA, ISM_WASLA})
      add(name, ar, false, 3);
    // The order of the next steps matters. Removing notes.txt after the build leaves an entry that
    // must be skipped because it is no longer live, and late.txt, added last, gets an id past the
    // ordered part. Building the name order at the end would leave no tail to test.
    refresh_name_order(s);
    EntryId notes_txt = find("/r/notes.txt");
    s.remove_entries(std::span<const EntryId>(&notes_txt, 1));
    add("late.txt", docs, false, 1);
  }

  // The default time of 1000 is what the date tests rely on: only Report.PDF, with 5000, is later
  // than 2000.
  EntryId add(std::string_view name, EntryId parent, bool folder, std::uint64_t size = 0,
              std::int64_t mtime = 1000) {
    return s.insert_entry_next(name, parent, folder, size, mtime);
  }

  // Looks at removed entries too. An unknown path marks the test as failed but still returns 0,
  // which is a valid id, so later results of that test mean little.
  EntryId find(std::string_view path) const {
    for (EntryId id = 0; id < s.entry_total(); ++id)
      if (entry_path(s, id) == path) return id;
    ADD_FAILURE() << "no entry " << path;
    return 0;
  }

  // The matches of every live entry, checked one by one.
  std::vector<EntryId> linear(const QueryNode& q) const {
    // Collects ids in ascending order and does not touch the name order, which makes it the
    // reference for the other way of searching.
    std::vector<EntryId> out;
    for (EntryId id = 0; id < s.entry_total(); ++id)
      if (s.record(id).live() && match_query_node(q, s, id)) out.push_back(id);
    return out;
  }

  // The matches the way the search worker finds them: the candidate range of the
  // name order, then the entries added after it.
  std::vector<EntryId> through_name_order(const QueryNode& q) const {
    const auto& order = s.name_order();
    // No range means that the query can't be narrowed, so the whole name order is walked. A range
    // that is present but empty means that no ordered name can match.
    CandidateRange range = pick_candidate_range(q, s).value_or(CandidateRange{0, order.size()});
    std::vector<EntryId> out;
    // Range bounds are positions in the name order, not entry ids, hence the lookup through
    // order[pos].
    for (std::size_t pos = range.start; pos < range.end; ++pos)
      if (s.record(order[pos]).live() && match_query_node(q, s, order[pos])) out.push_back(order[pos]);
    // Ids from sorted_until() on are not in the name order yet. They are tested whatever the range
    // says, since a range tells nothing about them.
    for (EntryId id = static_cast<EntryId>(s.sorted_until()); id < s.entry_total(); ++id)
      if (s.record(id).live() && match_query_node(q, s, id)) out.push_back(id);
    // The walk yields ids in name order; sorting brings them into the order linear() gives.
    std::sort(out.begin(), out.end());
    return out;
  }

  // The matching paths below "/r/" (the root itself as "/r"), sorted, joined by " | ".
  std::string paths(const std::vector<EntryId>& ids) const {
    // Keeps duplicates: an entry found both in the range and in the tail would be listed twice and
    // make the comparison fail.
    std::vector<std::string> names;
    for (EntryId id : ids) {
      std::string p = entry_path(s, id);
      names.push_back(p.starts_with("/r/") ? p.substr(3) : p);
    }
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : " | ") + n;
    return out;
  }

  // Runs a query both ways, checks they agree, and gives the matches.
  std::string search(std::string_view text, MatchOptions options = {}, bool fold = false,
                     std::uint64_t filter = 0) const {
    QueryNode q = compile_query(text, filter, options, fold);
    std::vector<EntryId> a = linear(q);
    std::vector<EntryId> b = through_name_order(q);
    // Compares the two ways with each other before the caller compares with its expected list, so
    // a failure here points at the range or the tail, not at the expectation.
    EXPECT_EQ(paths(a), paths(b)) << "candidate range disagrees for " << text;
    return paths(a);
  }

  // Does the same double check for a tree that was built by hand instead of compiled from text.
  std::string matches(const QueryNode& q) const {
    EXPECT_EQ(paths(linear(q)), paths(through_name_order(q)));
    return paths(linear(q));
  }

  IndexStore s;
};

struct Case {
  const char* text;
  const char* want;
};

// An expected list in the form paths() gives: sorted, joined by " | ".
std::string norm(std::string_view want) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Splits at the separator. For "b | a" the first part ends at 1 and the next starts at 4; that
  // one runs to the end at 5 and sets start to 8, which ends the loop. The first condition keeps
  // an empty list from yielding one empty part.
  while (!want.empty() && start <= want.size()) {
    std::size_t end = want.find(" | ", start);
    if (end == std::string_view::npos) end = want.size();
    parts.emplace_back(want.substr(start, end - start));
    start = end + 3;
  }
  std::sort(parts.begin(), parts.end());
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : " | ") + p;
  return out;
}

// Words side by side must all occur, in any place: "foo bar" finds foobar but not "my foo". A
// broken regex matches nothing yet leaves the rest of the query working, so "regex:( | foo" still
// finds the foo names while "regex:( foo" finds none. Stray operators and unbalanced brackets are
// dropped, as in "a b c !" and ">>abc<<".
TEST_F(QueryMatchTest, TextTermsAndOperators) {
  const Case cases[] = {
      {"readme", "README | docs/readme.md"},
      {"ReadMe", "README | docs/readme.md"},
      {"foo", "foo-bar.txt | foo_bar | foobar | my foo"},
      {"foo bar", "foo-bar.txt | foo_bar | foobar"},
      {"foo !bar", "my foo"},
      {"foo|readme", "README | docs/readme.md | foo-bar.txt | foo_bar | foobar | my foo"},
      {"<foo|readme> !ww:foo", "README | docs/readme.md | foo_bar | foobar"},
      {"path:docs !<a|e>", "docs | docs/sub"},
      {"<>", ""},  // filled in below: everything
      {"!<>", ""},
      {"regex:( | foo", "foo-bar.txt | foo_bar | foobar | my foo"},
      {"regex:( foo", ""},
      {"regex:(", ""},
      {"regex:[", ""},
      {"regex:a{99999}", ""},  // too large to compile
      {"caf\xC3\xA9", "Caf\xC3\xA9.TXT"},
      {"CAF\xC3\x89", "Caf\xC3\xA9.TXT"},
      {"case:Caf\xC3\xA9", "Caf\xC3\xA9.TXT"},
      {"case:CAF\xC3\x89", ""},
      {"late", "docs/late.txt"},
      {"notes", "notes"},  // notes.txt was removed
      {"xyz:abc", ""},
      {"\"my foo\"", "my foo"},
      {"my foo", "my foo"},
      {"\"a|b\"", ""},
      {"a b c !", "abc | back\\slash.txt"},
      {"| abc |", "abc"},
      {"<abc", "abc"},
      {"abc>", "abc"},
      {">>abc<<", "abc"},
  };
  std::string everything = search("");
  for (const auto& c : cases) {
    std::string want = c.want;
    // An empty group matches every entry, so it is compared with the result of the empty query
    // instead of a written list.
    if (std::string_view(c.text) == "<>") want = everything;
    EXPECT_EQ(search(c.text), norm(want)) << c.text;
  }
}

// A hyphen, dot, blank or backslash ends a word, but an underscore does not: "ww:foo" finds
// foo-bar.txt and leaves out foo_bar.
TEST_F(QueryMatchTest, CaseAndWholeWords) {
  const Case cases[] = {
      {"case:README", "README"},
      {"case:readme", "docs/readme.md"},
      {"case:Readme", ""},
      {"nocase:REPORT", "docs/Report.PDF"},
      {"ww:foo", "foo-bar.txt | my foo"},
      {"wholeword:foo", "foo-bar.txt | my foo"},
      {"ww:txt", ".txt | Caf\xC3\xA9.TXT | a.txt | a.txt.bak | ar/" AHMAD_ALEF ".txt | ar/" AHMAD_HAMZA
                 ".txt | back\\slash.txt | cat.txt | docs/a.txt | docs/late.txt | docs/sub/deep.txt | foo-bar.txt"},
      {"ww:slash", "back\\slash.txt"},
      {"ww:caf", ""},  // é is a word character
      {"case:ww:TXT", "Caf\xC3\xA9.TXT"},
      {"ww:a", "a.txt | a.txt.bak | docs/a.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(search(c.text), norm(c.want)) << c.text;
  // The four values are case, whole word, path and regex, in this order. A switch in the text wins
  // over the option, as the nocase: and noww: lines show.
  EXPECT_EQ(search("README", {1, 0, 0, 0}), "README");
  EXPECT_EQ(search("nocase:README", {1, 0, 0, 0}), "README | docs/readme.md");
  EXPECT_EQ(search("foo", {0, 1, 0, 0}), "foo-bar.txt | my foo");
  EXPECT_EQ(search("noww:foo", {0, 1, 0, 0}), "foo-bar.txt | foo_bar | foobar | my foo");
}

TEST_F(QueryMatchTest, WildcardsAndWholeFileNames) {
  const Case cases[] = {
      {"a*.txt", "a.txt | docs/a.txt"},
      {"*.txt", ".txt | Caf\xC3\xA9.TXT | a.txt | ar/" AHMAD_ALEF ".txt | ar/" AHMAD_HAMZA
                ".txt | back\\slash.txt | cat.txt | docs/a.txt | docs/late.txt | docs/sub/deep.txt | foo-bar.txt"},
      {"a?c", "abc"},
      {"ab*", "abc"},
      {"a*", "a.txt | a.txt.bak | abc | ac | ar | docs/a.txt"},
      {"*.TXT", ".txt | Caf\xC3\xA9.TXT | a.txt | ar/" AHMAD_ALEF ".txt | ar/" AHMAD_HAMZA
                ".txt | back\\slash.txt | cat.txt | docs/a.txt | docs/late.txt | docs/sub/deep.txt | foo-bar.txt"},
      {"case:*.TXT", "Caf\xC3\xA9.TXT"},
      {"caf?.txt", "Caf\xC3\xA9.TXT"},  // "?" is one character, é is two bytes
      {"wfn:readme", "README"},
      {"exact:NOTES", "notes"},
      {"wfn:notes*", "notes"},
      {"wfn:a*.txt", "a.txt | docs/a.txt"},
      {"l*", "docs/late.txt"},  // added after the name order: matched without it
      {"n*", "notes"},
      {"zz*", ""},
      {"\xF4\x8F\xBF\xBF*", ""},  // sorts after every name
      {"?", ""},
      {"??", "/r | ac | ar"},
      {"file:??", "ac"},
      {"folder:??", "/r | ar"},
      {"*", ""},  // filled in below: everything
  };
  std::string everything = search("");
  for (const auto& c : cases) {
    std::string want = c.want;
    // A lone "*" fits any name, so it too is compared with the result of the empty query.
    if (std::string_view(c.text) == "*") want = everything;
    EXPECT_EQ(search(c.text), norm(want)) << c.text;
  }
}

TEST_F(QueryMatchTest, PathsWithSlashAndBackslash) {
  const Case cases[] = {
      {"docs/readme", "docs/readme.md"},
      {"DOCS/README", "docs/readme.md"},
      {"case:docs/Report", "docs/Report.PDF"},
      {"/r/docs/sub/", "docs/sub/deep.txt"},
      {"path:sub", "docs/sub | docs/sub/deep.txt"},
      {"path:docs !sub", "docs | docs/Report.PDF | docs/a.txt | docs/late.txt | docs/readme.md | docs/sub/deep.txt"},
      {"/r/*.txt", ".txt | Caf\xC3\xA9.TXT | a.txt | ar/" AHMAD_ALEF ".txt | ar/" AHMAD_HAMZA
                   ".txt | back\\slash.txt | cat.txt | docs/a.txt | docs/late.txt | docs/sub/deep.txt | foo-bar.txt"},
      {"/r/docs/*.txt", "docs/a.txt | docs/late.txt | docs/sub/deep.txt"},
      {"/r/docs/?.txt", "docs/a.txt"},
      {"wfn:/r/docs", "docs"},
      {"path:regex:docs/r", "docs/Report.PDF | docs/readme.md"},
      {"path:regex:^/r/ar$", "ar"},
      {"regex:docs/r", ""},  // without the path switch a regex reads the name
      // "\" is an ordinary name character, never a path separator.
      {"back\\slash", "back\\slash.txt"},
      {"docs\\readme", ""},
      {"path:r\\docs", ""},
      {"\\", "back\\slash.txt"},
      {"ww:back", "back\\slash.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(search(c.text), norm(c.want)) << c.text;
  EXPECT_EQ(search("docs", {0, 0, 1, 0}),
            "docs | docs/Report.PDF | docs/a.txt | docs/late.txt | docs/readme.md | docs/sub | docs/sub/deep.txt");
  EXPECT_EQ(search("nopath:docs", {0, 0, 1, 0}), "docs");
}

TEST_F(QueryMatchTest, GreekSigmaInAnyPosition) {
  // A capital sigma lower-cases alike wherever it stands, and the final sigma
  // counts as a sigma, in names and in queries.
  EntryId gr = add("gr", find("/r"), true);
  add("ΟΔΟΣ.txt", gr, false, 1);
  add("ΣΊΣΥΦΟΣ.TXT", gr, false, 1);
  add("ΟΔΟΣ", gr, true);
  add("οδος.md", gr, false, 1);
  add("ΦΩΣ-ΑΣ", gr, false, 1);
  // Brings the new names into the name order. Left in the tail they would be tested regardless of
  // any range, and a wrong range for "ΟΔΟΣ*" would go unnoticed.
  refresh_name_order(s);
  const Case cases[] = {
      {"ΟΔΟΣ", "gr/ΟΔΟΣ | gr/ΟΔΟΣ.txt | gr/οδος.md"},
      {"οδος", "gr/ΟΔΟΣ | gr/ΟΔΟΣ.txt | gr/οδος.md"},
      {"οδοσ", "gr/ΟΔΟΣ | gr/ΟΔΟΣ.txt | gr/οδος.md"},
      {"ΟΔΟΣ.txt", "gr/ΟΔΟΣ.txt"},
      {"ΣΊΣΥΦΟΣ", "gr/ΣΊΣΥΦΟΣ.TXT"},
      {"σίσυφος.txt", "gr/ΣΊΣΥΦΟΣ.TXT"},
      {"ΣΊΣΥΦΟΣ.TXT", "gr/ΣΊΣΥΦΟΣ.TXT"},
      {"ΟΔΟΣ*", "gr/ΟΔΟΣ | gr/ΟΔΟΣ.txt | gr/οδος.md"},
      {"wfn:ΟΔΟΣ", "gr/ΟΔΟΣ"},
      {"ww:φως", "gr/ΦΩΣ-ΑΣ"},
      {"σ-ασ", "gr/ΦΩΣ-ΑΣ"},
      {"path:gr/οδος", "gr/ΟΔΟΣ | gr/ΟΔΟΣ.txt | gr/οδος.md"},
  };
  for (const auto& c : cases) EXPECT_EQ(search(c.text), norm(c.want)) << c.text;
}

// The file and folder switches exclude each other, so "file:folder:a" finds nothing. In "folder: |
// photos" the bar after the bare switch makes no alternative: the result is photos.2024 alone, not
// every folder. Extension terms look at files only, which is why "ext:2024" does not find that
// folder.
TEST_F(QueryMatchTest, FilesFoldersAndFilters) {
  const Case cases[] = {
      {"folder:", "/r | ar | docs | docs/sub | photos.2024"},
      {"folders:", "/r | ar | docs | docs/sub | photos.2024"},
      {"file:docs", ""},
      {"folder:docs", "docs"},
      {"file:a.txt", "a.txt | a.txt.bak | docs/a.txt"},
      {"file:folder:a", ""},
      {"folder: | photos", "photos.2024"},
      {"ext:md;PDF", "docs/Report.PDF | docs/readme.md"},
      {"ext:2024", ""},  // photos.2024 is a folder
      {"ext:txt readme", ""},
      {"ext:bak", "a.txt.bak"},
      {"ext:gz", ""},
      {"audio:", "song.MP3"},
      {"video:cat", "cat video.mkv"},
      {"doc:report", "docs/Report.PDF"},
  };
  for (const auto& c : cases) EXPECT_EQ(search(c.text), norm(c.want)) << c.text;
  // The last argument is the filter number: 5 keeps folders, 7 videos, 1 audio and 3 documents,
  // while 0 and 8 filter nothing.
  EXPECT_EQ(search("", {}, false, 5), "/r | ar | docs | docs/sub | photos.2024");
  EXPECT_EQ(search("cat", {}, false, 7), "cat video.mkv");
  EXPECT_EQ(search("cat", {}, false, 0), "cat video.mkv | cat.txt");
  EXPECT_EQ(search("cat", {}, false, 8), "cat video.mkv | cat.txt");
  EXPECT_EQ(search("", {}, false, 1), "song.MP3");
  EXPECT_EQ(search("", {}, false, 3),
            norm(".txt | Caf\xC3\xA9.TXT | a.txt | ar/" AHMAD_ALEF ".txt | ar/" AHMAD_HAMZA
            ".txt | back\\slash.txt | cat.txt | docs/Report.PDF | docs/a.txt | docs/late.txt | docs/readme.md | "
            "docs/sub/deep.txt | foo-bar.txt"));
}

// Folding has to reach both the query and the names. The plain alef forms ISLAM_ALEF, AMN_ALEF and
// ISM_ALEF are not in the index, so they match only when the stored names are folded as well, and
// find nothing when folding is off. A lone alef variant, once folded, finds all names holding any
// form of alef.
TEST_F(QueryMatchTest, ArabicLetterFolding) {
  struct FoldCase {
    const char* text;
    const char* folded;
    const char* unfolded;
  } cases[] = {
      {AHMAD_HAMZA, "ar/" AHMAD_ALEF ".txt | ar/" AHMAD_HAMZA ".txt", "ar/" AHMAD_HAMZA ".txt"},
      {AHMAD_ALEF, "ar/" AHMAD_ALEF ".txt | ar/" AHMAD_HAMZA ".txt", "ar/" AHMAD_ALEF ".txt"},
      {MADRASA_TEH, "ar/" MADRASA_HEH " | ar/" MADRASA_TEH, "ar/" MADRASA_TEH},
      {MADRASA_HEH, "ar/" MADRASA_HEH " | ar/" MADRASA_TEH, "ar/" MADRASA_HEH},
      {ALA_MAKSURA, "ar/" ALA_MAKSURA " | ar/" ALI_YEH, "ar/" ALA_MAKSURA},
      {ALI_YEH, "ar/" ALA_MAKSURA " | ar/" ALI_YEH, "ar/" ALI_YEH},
      {ISLAM_ALEF, "ar/" ISLAM_BELOW, ""},
      {AMN_ALEF, "ar/" AMN_MADDA, ""},
      {ISM_ALEF, "ar/" ISM_WASLA, ""},
      {"\xD8\xA2", "ar/" AHMAD_ALEF ".txt | ar/" AHMAD_HAMZA ".txt | ar/" AMN_MADDA " | ar/" ISLAM_BELOW
                   " | ar/" ISM_WASLA,
       "ar/" AMN_MADDA},
      // Wildcards: a literal prefix holding alef gets no candidate range when folded.
      {AHMAD_ALEF "*", "ar/" AHMAD_ALEF ".txt | ar/" AHMAD_HAMZA ".txt", "ar/" AHMAD_ALEF ".txt"},
      {AHMAD_HAMZA "*", "ar/" AHMAD_ALEF ".txt | ar/" AHMAD_HAMZA ".txt", "ar/" AHMAD_HAMZA ".txt"},
      {"\xD9\x85\xD8\xAF\xD8\xB1\xD8\xB3?", "ar/" MADRASA_HEH " | ar/" MADRASA_TEH,
       "ar/" MADRASA_HEH " | ar/" MADRASA_TEH},
      {"*\xD8\xA9", "ar/" MADRASA_HEH " | ar/" MADRASA_TEH, "ar/" MADRASA_TEH},
      // A pattern holding no alef, heh or yeh is matched against the name as
      // it is, folded or not: the variants around its letters still match.
      {"*\xD8\xAD\xD9\x85\xD8\xAF*", "ar/" AHMAD_ALEF ".txt | ar/" AHMAD_HAMZA ".txt",
       "ar/" AHMAD_ALEF ".txt | ar/" AHMAD_HAMZA ".txt"},
      {"?\xD8\xB3\xD9\x84?\xD9\x85", "ar/" ISLAM_BELOW, "ar/" ISLAM_BELOW},
      {"ww:" ALI_YEH, "ar/" ALA_MAKSURA " | ar/" ALI_YEH, "ar/" ALI_YEH},
      {"path:/r/ar/" AMN_ALEF, "ar/" AMN_MADDA, ""},
      {"regex:" ISLAM_ALEF, "", ""},  // regular expressions are not folded
  };
  for (const auto& c : cases) {
    EXPECT_EQ(search(c.text, {}, /*fold=*/true), norm(c.folded)) << c.text;
    EXPECT_EQ(search(c.text, {}, /*fold=*/false), norm(c.unfolded)) << c.text;
  }
}

// Builds the terms directly, which also reaches trees that would be awkward to write as text, such
// as an empty And. The first braces of a term hold its switches and the rest its own values.
TEST_F(QueryMatchTest, FunctionTermKinds) {
  auto term = [](auto t) { return QueryNode(std::move(t)); };
  const std::string docs_children = "docs/Report.PDF | docs/a.txt | docs/late.txt | docs/readme.md | docs/sub";

  EXPECT_EQ(matches(term(ParentTerm{{}, "/r/docs"})), docs_children);
  // An empty parent path stands for the top level, where only the root lies.
  EXPECT_EQ(matches(term(ParentTerm{{}, ""})), "/r");
  EXPECT_EQ(matches(term(ParentTerm{{}, "/r/docs/sub"})), "docs/sub/deep.txt");
  EXPECT_EQ(matches(term(ParentTerm{{.files_only = 1}, "/r/docs"})),
            "docs/Report.PDF | docs/a.txt | docs/late.txt | docs/readme.md");

  EXPECT_EQ(matches(term(SizeTerm{{}, {CompareOp::Greater, 1000, 0}})), "docs/Report.PDF | docs/a.txt");
  // The range takes 5 and leaves out 11, so sizes 5, 7 and 10 match.
  EXPECT_EQ(matches(term(SizeTerm{{}, {CompareOp::InRange, 5, 11}})), "a.txt | cat.txt | docs/sub/deep.txt");
  EXPECT_EQ(matches(term(SizeTerm{{}, {CompareOp::AtMost, 0, 0}})), "");  // folders never match a size
  EXPECT_EQ(matches(term(SizeTerm{{}, {CompareOp::Less, 2, 0}})), "docs/late.txt | docs/readme.md");
  EXPECT_EQ(matches(term(SizeTerm{{}, {CompareOp::AtLeast, 4096, 0}})), "docs/Report.PDF");

  // cat.txt has no time; it never matches a date.
  EXPECT_EQ(matches(term(DateModifiedTerm{{}, {CompareOp::AtLeast, 2000, 0}})), "docs/Report.PDF");
  // With the limit at 5000 every time set in the fixture passes, so cat.txt can be absent only
  // because it has no time.
  std::string all_dated = paths(linear(term(DateModifiedTerm{{}, {CompareOp::AtMost, 5000, 0}})));
  EXPECT_EQ(all_dated.find("cat.txt"), std::string::npos);
  EXPECT_NE(all_dated.find("docs/sub"), std::string::npos);  // folders have dates

  EXPECT_EQ(matches(term(StartsWithTerm{{}, "rep"})), "docs/Report.PDF");
  EXPECT_EQ(matches(term(StartsWithTerm{{.case_sensitive = 1}, "rep"})), "");
  EXPECT_EQ(matches(term(StartsWithTerm{{.case_sensitive = 1}, "Rep"})), "docs/Report.PDF");
  EXPECT_EQ(matches(term(StartsWithTerm{{.path = 1}, "/r/docs/s"})), "docs/sub | docs/sub/deep.txt");
  EXPECT_EQ(matches(term(EndsWithTerm{{}, ".md"})), "docs/readme.md");
  EXPECT_EQ(matches(term(EndsWithTerm{{.path = 1}, "sub/deep.txt"})), "docs/sub/deep.txt");

  // Characters, not bytes: the Arabic three-letter names are six bytes each.
  EXPECT_EQ(matches(term(NameLengthTerm{{}, {CompareOp::InRange, 3, 4}})),
            norm("abc | ar/" ALA_MAKSURA " | ar/" ALI_YEH " | ar/" AMN_MADDA " | ar/" ISM_WASLA " | docs/sub"));
  // With the path switch the length of the full path counts, and only "/r" has two characters.
  EXPECT_EQ(matches(term(NameLengthTerm{{.path = 1}, {CompareOp::InRange, 2, 3}})), "/r");

  EXPECT_EQ(matches(term(ExtensionSetTerm{{}, {}})), "");
  EXPECT_EQ(matches(term(InvalidTerm{})), "");
  // An invalid term is simply false for every entry, so its negation is true for all of them.
  EXPECT_EQ(matches(make_not(term(InvalidTerm{}))), search(""));
  EXPECT_EQ(matches(term(EmptyTextTerm{{.files_only = 1, .folders_only = 1}})), "");
  // Without children an And has nothing to fail and matches everything, while an Or has nothing to
  // succeed and matches nothing.
  EXPECT_EQ(matches(make_and({})), search(""));
  EXPECT_EQ(matches(make_or({})), "");
}

TEST_F(QueryMatchTest, FoldedFunctionTerms) {
  QueryNode parent = ParentTerm{{}, "/r/ar"};
  fold_query_terms(parent);
  // "/r/ar" holds no letter that folds, so folding must leave the result as it was.
  EXPECT_EQ(matches(parent), matches(QueryNode(ParentTerm{{}, "/r/ar"})));
  QueryNode starts = StartsWithTerm{{}, AMN_ALEF};
  fold_query_terms(starts);
  EXPECT_EQ(matches(starts), "ar/" AMN_MADDA);
  QueryNode ends = EndsWithTerm{{}, "\xD9\x89"};  // alef maksura
  fold_query_terms(ends);
  // Folding turns the searched letter into yeh, so names ending in either letter match.
  EXPECT_EQ(matches(ends), norm("ar/" ALA_MAKSURA " | ar/" ALI_YEH));
}

// The search pool matches one tree from several threads at once.
TEST_F(QueryMatchTest, OneTreeMatchedFromManyThreads) {
  QueryNode q = compile_query("<regex:^a|*.md|ww:foo|path:sub> !bak", 0, {}, /*fold=*/true);
  const std::vector<EntryId> want = linear(q);
  ASSERT_FALSE(want.empty());
  // Sized before any thread starts, so the vector does not move while the threads run. Each thread
  // writes only its own element, and the tree and the index are only read, so no lock is needed.
  std::vector<std::vector<EntryId>> got(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < got.size(); ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) got[t] = linear(q);
    });
  // All threads must have finished before their results are read. A thread overwrites its element
  // in each round, so the comparison sees the last one.
  for (auto& th : threads) th.join();
  for (const auto& g : got) EXPECT_EQ(g, want);
}

TEST_F(QueryMatchTest, DeepNestingMatches) {
  // An even count of negations cancels out. With one more or one less, the result would be
  // everything except abc.
  std::string nots(1000, '!');
  EXPECT_EQ(search(nots + "abc"), "abc");  // the cap keeps an even number of the negations
  // None of these groups is closed, and the word inside must still be found.
  std::string groups(100000, '<');
  EXPECT_EQ(search(groups + "abc"), "abc");
}

// A range is possible only where all matches sort next to each other by lower-cased name. Terms
// that read the path, alternatives and negations have no such stretch. A folded alef has none
// either: names starting with its variants sort apart from those starting with plain alef, so one
// range would miss some of them.
TEST_F(QueryMatchTest, CandidateRangeOfTheQuery) {
  const auto& order = s.name_order();
  auto range = [&](std::string_view text, bool fold = false) {
    return pick_candidate_range(compile_query(text, 0, {}, fold), s);
  };
  EXPECT_FALSE(range("abc"));           // a substring has no prefix
  EXPECT_FALSE(range("*abc"));          // nor a wildcard that starts with one
  EXPECT_FALSE(range("case:ab*"));
  EXPECT_FALSE(range("path:ab*"));
  EXPECT_FALSE(range("/r/*"));
  EXPECT_FALSE(range("ab*|x"));
  EXPECT_FALSE(range("!ab*"));
  EXPECT_FALSE(range(""));
  EXPECT_FALSE(range(AHMAD_ALEF "*", /*fold=*/true));
  EXPECT_TRUE(range(AHMAD_ALEF "*", /*fold=*/false));
  EXPECT_TRUE(range("\xD9\x85*", /*fold=*/true));  // meem folds to nothing else

  auto ab = range("ab*");
  ASSERT_TRUE(ab);
  // Of the ordered names only abc begins with "ab", so the range covers a single position.
  ASSERT_EQ(ab->end - ab->start, 1u);
  EXPECT_EQ(entry_name(s, order[ab->start]), "abc");
  auto a = range("a*");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->end - a->start, 6u);  // a.txt twice, a.txt.bak, abc, ac, ar
  // And takes the narrowest child.
  EXPECT_EQ(range("a* ab*"), ab);
  EXPECT_EQ(range("ab* a*"), ab);
  // "foo" offers no range, yet the other word does. Every match of an And must also match that
  // word, so its range is enough.
  EXPECT_EQ(range("foo a*"), a);
  auto none = range("zz*");
  ASSERT_TRUE(none);
  // No name fits, but there is still a range, an empty one, which spares the walk over the name
  // order.
  EXPECT_EQ(none->start, none->end);
  auto past = range("\xF4\x8F\xBF\xBF*");
  ASSERT_TRUE(past);
  EXPECT_EQ(*past, (CandidateRange{order.size(), order.size()}));
}

TEST(CandidateRange, EmptyNameOrderGivesAnEmptyRange) {
  IndexStore empty;
  QueryNode q = compile_query("abc*", 0, {}, false);
  EXPECT_EQ(pick_candidate_range(q, empty), (CandidateRange{0, 0}));
  IndexStore unordered;
  unordered.insert_entry_next("abc", kNoEntry, false, 0, 0);
  // The entry exists, but no name order was built. The range is empty because it covers ordered
  // names only; finding this entry is left to the scan of the tail.
  EXPECT_EQ(pick_candidate_range(q, unordered), (CandidateRange{0, 0}));
}

// The range must equal what a scan of the whole name order finds.
TEST(CandidateRange, EqualsALinearScanForRandomPrefixes) {
  // Mixes characters of one to four bytes, letters in both cases and an alef with its variant.
  // None of the pieces is a query operator, so a prefix made of them followed by "*x" stays a
  // single wildcard.
  const std::vector<std::string> pieces = {"a", "b", "A", "B", "ab", "\xC3\xA9", "\xC3\x89", "z", "-", ".",
                                           "\xD8\xA7", "\xD8\xA3", "\xE2\x82\xAC", "0", "\xF0\x9F\x98\x80"};
  // A fixed seed gives the same names and prefixes in each run, so a failure can be repeated. It
  // must not be zero, as the shifts and xors below would then yield zero forever.
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  auto next = [&seed](std::uint64_t n) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    // Gives 0 to n - 1, so n must be at least 1; the callers see to that, for example by passing
    // max_pieces + 1.
    return seed % n;
  };
  auto random_text = [&](std::size_t max_pieces) {
    std::string t;
    std::size_t n = next(max_pieces + 1);
    for (std::size_t i = 0; i < n; ++i) t += pieces[next(pieces.size())];
    return t;
  };
  for (int round = 0; round < 20; ++round) {
    IndexStore s;
    EntryId root = s.insert_entry_next("/", kNoEntry, true, 0, 0);
    // May be 0, which leaves an order holding only the root.
    std::size_t count = next(400);
    for (std::size_t i = 0; i < count; ++i) s.insert_entry_next(random_text(6), root, next(2) == 0, 0, 0);
    refresh_name_order(s);
    const auto& order = s.name_order();
    for (int probe = 0; probe < 200; ++probe) {
      // Lower-cased because the name order is searched by lower-cased names; a capital letter here
      // would not match any of them.
      std::string prefix = to_lower(random_text(3));
      // An empty prefix would turn the second query into "*x", which starts with a wildcard and
      // gets no range, so the check for one would fail.
      if (prefix.empty()) continue;
      // A linear scan: where names stop sorting below the prefix, and which begin with it.
      std::size_t first = 0;
      while (first < order.size() && compare_name_bytes(s.lower_name(order[first]), prefix) < 0) ++first;
      std::size_t last = first;
      while (last < order.size() && s.lower_name(order[last]).starts_with(prefix)) ++last;
      std::size_t total = 0;
      for (EntryId id : order) total += s.lower_name(id).starts_with(prefix);
      // Counts the names with this prefix anywhere in the order. If that equals the length of the
      // run found above, they all lie together and one range can describe them.
      ASSERT_EQ(total, last - first) << prefix;

      // Both forms must give the same range, since only the literal text before the first "*"
      // counts. The "x" at the end narrows the matches but not the range.
      QueryNode queries[] = {QueryNode(StartsWithTerm{{}, prefix}), compile_query(prefix + "*x", 0, {}, false)};
      for (const QueryNode& q : queries) {
        auto r = pick_candidate_range(q, s);
        ASSERT_TRUE(r) << prefix;
        // If no name has the prefix, first equals last, and the range must be empty at exactly the
        // place where such names would be inserted, not just empty somewhere.
        EXPECT_EQ(*r, (CandidateRange{first, last})) << "prefix " << prefix << " over " << order.size() << " names";
      }
    }
  }
}

}  // namespace
}  // namespace nv
