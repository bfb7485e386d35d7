// The Advanced Search form turned into one query, its size fields, "Clear",
// and the Search Guide's table, all without a display.
#include "ui/dialogs/advanced_search/advanced_search_model.h"

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/index/entry_names.h"
#include "core/index/index_store.h"
#include "core/query/query_compile.h"
#include "core/query/query_match.h"
#include "core/values/size_value.h"
#include "ui/dialogs/advanced_search/search_guide.h"
#include "support/hand_chooser.h"
#include "ui/i18n/catalog.h"

namespace nv {
namespace {

// A fixed day keeps the expected date texts the same whenever the tests run.
const CivilDate kToday{2026, 3, 9};

AdvancedSearchState form() { return default_advanced_search_state(kToday); }

// Each case starts from the default form; fill changes some fields, and query is the exact text
// expected, with nothing allowed before or after it.
struct ComposeCase {
  const char* name;
  std::function<void(AdvancedSearchState&)> fill;
  const char* query;
};

TEST(AdvancedSearchCompose, EachFieldGivesItsPart) {
  // The rows fix the rules for each field. ".PDF, docx;;txt" is cut at blanks, commas and
  // semicolons, loses leading dots and empty parts, and gives "ext:PDF;docx;txt" with its case
  // kept. A size that is no number is left out, while an impossible date is passed on as typed. In
  // the white space row the literal is split before "c", because a hex escape would otherwise take
  // that letter as a further digit.
  const ComposeCase cases[] = {
      {"empty form", [](AdvancedSearchState&) {}, ""},
      {"words with match case", [](auto& s) { s.all_words = "report 2024", s.match_case = true; },
       "case:report case:2024"},
      {"words split at any white space", [](auto& s) { s.all_words = "\xC2\xA0 a\tb\xE3\x80\x80" "c  "; }, "a b c"},
      {"word with a bar is quoted", [](auto& s) { s.all_words = "a|b c~d"; }, "\"a|b\" c~d"},
      {"all three match prefixes in order",
       [](auto& s) { s.all_words = "x", s.match_path = s.match_whole_words = s.match_case = true; },
       "case:ww:path:x"},
      {"phrase loses its quotes", [](auto& s) { s.exact_phrase = "  annual \"report\" "; }, "\"annual report\""},
      {"phrase of blanks adds nothing", [](auto& s) { s.exact_phrase = " \t "; }, ""},
      {"any words grouped", [](auto& s) { s.any_words = "jpg png gif"; }, "<jpg|png|gif>"},
      {"one any word stands alone", [](auto& s) { s.any_words = " jpg "; }, "jpg"},
      {"any words carry the prefix", [](auto& s) { s.any_words = "a b", s.match_case = true; }, "<case:a|case:b>"},
      {"none words with whole words", [](auto& s) { s.none_words = "backup old", s.match_whole_words = true; },
       "!ww:backup !ww:old"},
      {"regex pattern with path", [](auto& s) { s.name_pattern = " ^IMG\"_\\d$ ", s.pattern_is_regex = s.match_path = true; },
       "path:regex:\"^IMG_\\d$\""},
      {"wildcard with a space is quoted", [](auto& s) { s.name_pattern = "my file*.txt"; }, "\"my file*.txt\""},
      {"plain wildcard stays", [](auto& s) { s.name_pattern = "report_??.*"; }, "report_??.*"},
      {"wildcard with ! is quoted", [](auto& s) { s.name_pattern = "a!b"; }, "\"a!b\""},
      {"location with subfolders", [](auto& s) { s.location = "/srv/docs/"; }, "\"/srv/docs/\""},
      {"location gains its slash", [](auto& s) { s.location = " /srv/docs "; }, "\"/srv/docs/\""},
      {"location without subfolders", [](auto& s) { s.location = "/srv/docs///", s.include_subfolders = false; },
       "parent:\"/srv/docs\""},
      {"root with subfolders", [](auto& s) { s.location = "/"; }, "\"/\""},
      {"root of slashes without subfolders", [](auto& s) { s.location = "///", s.include_subfolders = false; },
       "parent:\"/\""},
      {"quotes stay in a location", [](auto& s) { s.location = "/a\"b"; }, "\"/a\"b/\""},
      {"extensions", [](auto& s) { s.extensions = ".PDF, docx;;txt"; }, "ext:PDF;docx;txt"},
      {"extensions of dots only", [](auto& s) { s.extensions = ". ;.., "; }, ""},
      {"size at least in MB", [](auto& s) { s.size_min = "1.5"; }, "size:>=1.5mb"},
      {"size at most in bytes", [](auto& s) { s.size_max = " 10 ", s.size_unit = 0; }, "size:<=10"},
      {"sizes in KB and GB", [](auto& s) { s.size_min = "1", s.size_max = "2", s.size_unit = 3; },
       "size:>=1gb size:<=2gb"},
      {"size text not a number is left out", [](auto& s) { s.size_min = "abc", s.size_max = "9", s.all_words = "a"; },
       "a size:<=9mb"},
      {"unticked dates add nothing", [](auto&) {}, ""},
      {"ticked dates", [](auto& s) { s.date_from_on = s.date_to_on = true; }, "dm:>=2026-03-09 dm:<=2026-03-09"},
      {"ticked from with an empty field", [](auto& s) { s.date_from_on = true, s.date_from = "  "; }, ""},
      {"impossible date passed on", [](auto& s) { s.date_to_on = true, s.date_to = "2026-02-31"; }, "dm:<=2026-02-31"},
      {"content with case and whole words",
       [](auto& s) { s.content_text = " hel\"lo ", s.match_case = s.match_whole_words = true; },
       "case:content:\"hello\""},
      {"content ignores path", [](auto& s) { s.content_text = "x", s.match_path = true; }, "content:\"x\""},
      {"files only", [](auto& s) { s.show_kind = 1; }, "file:"},
      {"folders only", [](auto& s) { s.show_kind = 2; }, "folder:"},
      {"every field in order",
       [](auto& s) {
         // The parts come out in a fixed order, whatever order the fields are filled in: kind,
         // words, phrase, any, none, pattern, location, extensions, sizes, dates and content.
         s.show_kind = 1, s.all_words = "a", s.exact_phrase = "b c", s.any_words = "d e", s.none_words = "f";
         // The unit is not touched, so the default of 2 applies and both sizes end in "mb".
         s.name_pattern = "g*", s.location = "/h", s.extensions = "i", s.size_min = "1", s.size_max = "2";
         s.date_from_on = s.date_to_on = true, s.date_from = "2024", s.date_to = "2025", s.content_text = "j";
       },
       "file: a \"b c\" <d|e> !f g* \"/h/\" ext:i size:>=1mb size:<=2mb dm:>=2024 dm:<=2025 content:\"j\""},
  };
  for (const ComposeCase& c : cases) {
    // A fresh form for each row keeps one case's fields out of the next.
    AdvancedSearchState s = form();
    c.fill(s);
    EXPECT_EQ(compose_advanced_query(s), c.query) << c.name;
  }
}

TEST(AdvancedSearchCompose, SizeFieldsFollowTheNumberGrammarAndStayParseable) {
  struct SizeCase {
    const char* text;
    bool kept;
  };
  // Accepted are decimal numbers with sign or exponent, as well as the words for infinity and
  // not-a-number in either case, with blanks around them. Hexadecimal, a typed unit, a blank
  // inside and half-written exponents are refused.
  const SizeCase cases[] = {
      {".5", true},  {"5.", true},    {"1e3", true},   {"1E-3", true},     {"-1", true},    {"+2", true},
      {"inf", true}, {"INF", true},   {"-Infinity", true}, {"nan", true},  {" 7 ", true},   {"0x10", false},
      {"abc", false}, {".", false},   {"1e", false},   {"1 5", false},     {"nan(1)", false}, {"5mb", false},
      {"e3", false}, {"1..2", false}, {"--1", false},  {"infinit", false},
  };
  // Every unit is tried, because its suffix is joined directly to the number: "1e3" becomes
  // "1e3mb" and must still be parsed as number and unit.
  for (std::uint64_t unit = 0; unit < 4; ++unit) {
    for (const SizeCase& c : cases) {
      AdvancedSearchState s = form();
      s.size_min = c.text;
      s.size_unit = unit;
      const std::string query = compose_advanced_query(s);
      EXPECT_EQ(is_size_number(c.text), c.kept) << c.text;
      // No other field is filled, so a refused size leaves the whole query empty.
      EXPECT_EQ(!query.empty(), c.kept) << c.text << " unit " << unit;
      if (!query.empty()) {
        // This has to stop the test on failure, because substr(5) below throws when the text is
        // shorter than five characters.
        ASSERT_TRUE(query.starts_with("size:")) << query;
        // The five characters of "size:" are cut off and the rest goes to the real parser: " 7 "
        // with unit 2 gives ">=7mb".
        EXPECT_TRUE(parse_size_filter(std::string_view(query).substr(5)).has_value()) << query;
      }
    }
  }
}

TEST(AdvancedSearchState, DefaultsAndClearKeepTheTab) {
  AdvancedSearchState s = form();
  EXPECT_EQ(s.date_from, "2026-03-09");
  EXPECT_EQ(s.date_to, "2026-03-09");
  // Unit 2 is MB, as the query "size:>=1.5mb" from an untouched unit shows.
  EXPECT_EQ(s.size_unit, 2u);
  EXPECT_TRUE(s.include_subfolders);
  // The year is padded to four digits, so 987 becomes "0987".
  EXPECT_EQ(date_field_text(CivilDate{987, 12, 1}), "0987-12-01");

  // From here the fields are moved away from their defaults, so that each reset can be seen.
  s.open = true;
  s.tab = 1;
  s.all_words = "x";
  s.match_case = s.match_whole_words = s.match_path = s.pattern_is_regex = true;
  s.include_subfolders = false;
  s.size_unit = 0;
  s.filter = 6;
  s.show_kind = 2;
  s.date_from_on = true;
  s.date_from = "2020-01-01";
  // The day passed in differs from kToday, so the dates checked below can only come from this
  // argument and not from the old form.
  clear_advanced_search(s, CivilDate{2027, 1, 2});
  AdvancedSearchState expected = default_advanced_search_state(CivilDate{2027, 1, 2});
  expected.open = true;
  expected.tab = 1;
  EXPECT_EQ(compose_advanced_query(s), "");
  // The tab and the open state belong to the window and not to the query, so clearing leaves them
  // as they were.
  EXPECT_EQ(s.tab, 1);
  EXPECT_TRUE(s.open);
  EXPECT_EQ(s.date_from, "2027-01-02");
  EXPECT_EQ(s.date_to, "2027-01-02");
  EXPECT_TRUE(s.include_subfolders);
  // One check covers five switches: if any of them stayed on, the whole expression would be true.
  EXPECT_FALSE(s.match_case || s.match_whole_words || s.match_path || s.pattern_is_regex || s.date_from_on);
  EXPECT_EQ(s.size_unit, 2u);
  EXPECT_EQ(s.filter, 0u);
  EXPECT_EQ(s.show_kind, 0u);
  EXPECT_EQ(s.all_words, "");
}

TEST(AdvancedSearchState, SearchReturnsTheQueryWithTheChosenFilterEvenWhenEmpty) {
  AdvancedSearchState s = form();
  s.filter = 6;
  // The filter travels beside the query and not inside it, so an empty query is still a result
  // when a filter was chosen.
  EXPECT_EQ(advanced_search_result(s), (AdvancedSearchResult{"", 6}));
  s.extensions = "jpg";
  EXPECT_EQ(advanced_search_result(s), (AdvancedSearchResult{"ext:jpg", 6}));
}

using testing::HandChooser;

TEST(AdvancedSearchBrowse, ChosenFolderReplacesLocationCancelAndUnavailableKeepIt) {
  // For each answer the row holds the location expected afterwards and whether a message for the
  // user comes back.
  struct BrowseCase {
    ChooserAnswer answer;
    const char* location;
    bool message;
  };
  // A path that is not valid UTF-8 is repaired before it enters the text field: the byte FF turns
  // into EF BF BD, the UTF-8 form of the replacement character. Cancelling is no error and gives
  // no message, while a missing chooser does.
  const BrowseCase cases[] = {
      {{ChooserOutcome::chosen, "/srv/new", ""}, "/srv/new", false},
      {{ChooserOutcome::chosen, "/srv/bad\xFFname", ""}, "/srv/bad\xEF\xBF\xBDname", false},
      {{ChooserOutcome::cancelled, "", ""}, "/old", false},
      {{ChooserOutcome::unavailable, "", "no portal"}, "/old", true},
  };
  for (const BrowseCase& c : cases) {
    HandChooser chooser;
    AdvancedSearchState s = form();
    s.location = "/old";
    start_browse(s, chooser, "x11:1", {});
    start_browse(s, chooser, "x11:1", {});  // a second click while it waits asks nothing more
    // The count is asserted because the lines below index the first question.
    ASSERT_EQ(chooser.questions.size(), 1u);
    EXPECT_EQ(chooser.questions[0].kind, ChooserKind::choose_folder);
    EXPECT_EQ(chooser.questions[0].parent_window, "x11:1");
    // An empty result can mean "still waiting" or "done without a message"; s.browse tells them
    // apart, as it stays set until the answer is taken.
    EXPECT_EQ(take_browse_answer(s), std::nullopt);  // frames go on while it is open
    EXPECT_EQ(s.location, "/old");
    // The answer is given by hand through the last question asked, so the test decides in which
    // frame it arrives.
    chooser.last->give(c.answer);
    const std::optional<std::string> message = take_browse_answer(s);
    EXPECT_EQ(s.location, std::string(c.location)) << c.answer.path;
    EXPECT_EQ(message.has_value(), c.message);
    // With the pending question gone, the next click on the button can ask again.
    EXPECT_EQ(s.browse, nullptr);
  }
}

TEST(SearchGuide, SectionsCountsAndQueriesAsStored) {
  const auto guide = search_guide();
  // This stops the test if the number of sections changes, because counts and the fixed indexes
  // below rely on eight.
  ASSERT_EQ(guide.size(), 8u);
  const size_t counts[] = {5, 4, 4, 3, 7, 5, 5, 3};
  size_t total = 0;
  for (size_t i = 0; i < guide.size(); ++i) {
    EXPECT_EQ(guide[i].examples.size(), counts[i]) << guide[i].title;
    total += guide[i].examples.size();
  }
  // 5 + 4 + 4 + 3 + 7 + 5 + 5 + 3 = 36.
  EXPECT_EQ(total, 36u);
  EXPECT_EQ(guide[0].title, "Words and operators");
  EXPECT_EQ(guide[7].title, "Modifiers");
  // These samples concentrate on texts where escaping easily goes wrong: quotes, backslashes in
  // patterns, slashes at the end and a letter outside ASCII.
  EXPECT_EQ(guide[0].examples[4].query, "\"annual report\"");
  EXPECT_EQ(guide[2].examples[0].query, "regex:\"^IMG_\\d{4}\\.jpg$\"");
  EXPECT_EQ(guide[2].examples[2].query, "regex:\"\\.(docx?|xlsx?)$\"");
  EXPECT_EQ(guide[3].examples[0].query, "/home/ report");
  EXPECT_EQ(guide[5].examples[4].query, "path:startwith:/home/");
  EXPECT_EQ(guide[6].examples[1].query, "/home/ doc: content:\"project plan\"");
  EXPECT_EQ(guide[6].examples[4].query, "ext:txt ansicontent:caf\xC3\xA9");
  EXPECT_EQ(guide[7].examples[2].query, "case:README");
}

// Regression: the folder examples were written with drive letters and
// backslashes ("C:\\Windows\\ notepad"), which match no path on this system, so
// their Try buttons always showed an empty list.
TEST(SearchGuide, FolderExamplesFindFilesOnThisSystem) {
  // The small tree is /home/report.txt and /home/u/report-2.txt. One report lies directly in the
  // folder and one a level deeper, which is what separates "under" from "directly inside".
  IndexStore store;
  // The top entry has no parent and carries its full path "/home" as its name, so the paths below
  // it begin there.
  const EntryId home = store.insert_entry_next("/home", kNoEntry, true, 0, 0);
  const EntryId report = store.insert_entry_next("report.txt", home, false, 10, 0);
  const EntryId sub = store.insert_entry_next("u", home, true, 0, 0);
  const EntryId deeper = store.insert_entry_next("report-2.txt", sub, false, 10, 0);
  struct Case {
    std::string_view description;
    std::vector<EntryId> want;  // among the two reports
  } cases[] = {
      {"Anything under a folder", {report, deeper}},
      {"Only directly inside a folder", {report}},
      {"Full path starts with a folder", {report, deeper}},
  };
  for (const Case& c : cases) {
    // The query is looked up by its description and not written again here, so the test runs the
    // very text the guide offers.
    std::string_view query;
    for (const GuideSection& section : search_guide())
      for (const GuideExample& example : section.examples)
        if (example.description == c.description) query = example.query;
    // A description that was reworded in the guide finds nothing and leaves the query empty;
    // stopping here names it instead of testing an empty query.
    ASSERT_FALSE(query.empty()) << c.description;
    const QueryNode q = compile_query(query, 0, {}, false);
    std::vector<EntryId> found;
    // The entries are tried in the order of the want lists, because comparing vectors also
    // compares the order.
    for (EntryId id : {report, deeper})
      if (match_query_node(q, store, id)) found.push_back(id);
    EXPECT_EQ(found, c.want) << query << " (" << entry_path(store, deeper) << ")";
  }
  // Only a colon followed by a backslash is looked for, since a backslash alone is normal in the
  // regex examples.
  for (const GuideSection& section : search_guide())
    for (const GuideExample& example : section.examples)
      EXPECT_EQ(example.query.find(":\\"), std::string_view::npos) << example.query;  // no drive letters
}

// Every title, explanation and description is a key the Arabic catalog holds,
// so a guide text written differently by one byte shows up here.
TEST(SearchGuide, EveryTextHasItsArabicLine) {
  const TranslationCatalog& ar = arabic_catalog();
  for (const GuideSection& section : search_guide()) {
    // A null pointer means the catalog has no line for this text. EXPECT lets the loop go on, so
    // one run lists every missing text.
    EXPECT_NE(ar.find("", section.title), nullptr) << section.title;
    EXPECT_NE(ar.find("", section.text), nullptr) << section.text;
    for (const GuideExample& example : section.examples)
      EXPECT_NE(ar.find("", example.description), nullptr) << example.description;
  }
}

TEST(SearchGuide, TryRunsTheQueryWithAllFiles) {
  // This is the phrase example that the section test above pins to the same place.
  const GuideExample& phrase = search_guide()[0].examples[4];
  // The quotes stay part of the query, and the filter is 0, the value a cleared form has.
  EXPECT_EQ(guide_try_result(phrase), (AdvancedSearchResult{"\"annual report\"", 0}));
}

}  // namespace
}  // namespace nv
