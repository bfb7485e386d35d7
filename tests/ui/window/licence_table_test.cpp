/*
 * Checks the licence table from its parser up to its data. TableLineWalk hands out the table lines
 * of a text one by one and table_line_cells splits such a line; the built-in table is then read
 * through both. A further test compares two lists on disk, found through an environment variable,
 * in both directions, and the last one checks the translation of an empty string.
 */
#include "ui/window/licence_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "ui/i18n/language_scope.h"
#include "ui/i18n/tr.h"

namespace nv {
namespace {

using Cells = std::vector<std::string_view>;

TEST(LicenceTable, CellsLoseTheirBarsAndSpaces) {
  struct Case {
    std::string_view line;
    Cells cells;
  } cases[] = {
      {"| Dear ImGui | 1.86+ds-1 | MIT |", {"Dear ImGui", "1.86+ds-1", "MIT"}},
      {"| zlib | 1:1.2.13 | Zlib |   ", {"zlib", "1:1.2.13", "Zlib"}},  // white space after the last bar
      {"| FreeType | 2.12 | FTL OR GPL-2.0-or-later", {"FreeType", "2.12", "FTL OR GPL-2.0-or-later"}},
      {"| two | cells |", {"two", "cells"}},                      // fewer cells show as they are
      {"| a | b | c | d |", {"a", "b", "c", "d"}},                // and more too
      {"| a || c |", {"a", "", "c"}},                             // an empty piece stays a cell
      {"| ||", {""}},
  };
  // The cells are views, so the line they are cut from must outlive them.
  for (const Case& c : cases) EXPECT_EQ(table_line_cells(c.line), c.cells) << c.line;
}

TEST(LicenceTable, TheWalkSeesOnlyTableLinesWithEitherLineEnd) {
  // A table line starts with a bar and a space, so the title, the sentence with a bar inside it
  // and "|no space" are all passed over. Line ends are mixed on purpose, and the carriage return
  // must not stay in the returned line.
  const std::string_view text =
      "# Title\r\n\r\nSome words | with a bar\n| Component | Version | SPDX |\r\n| --- | --- | --- |\n"
      "|no space | x |\n| RE2 | 2022 | BSD-3-Clause |\r\n| stb | 0.0 | MIT OR Unlicense |";
  TableLineWalk walk(text);
  // Counts table lines, not lines of text: the two skipped are the header and the dashes, which
  // leaves RE2 as the next.
  walk.skip_table_lines(2);
  EXPECT_EQ(walk.next_table_line(), "| RE2 | 2022 | BSD-3-Clause |");
  EXPECT_EQ(walk.next_table_line(), "| stb | 0.0 | MIT OR Unlicense |") << "the last line needs no line end";
  EXPECT_EQ(walk.next_table_line(), std::nullopt);
  TableLineWalk past("| only |\n");
  // Skipping more lines than there are stops at the end of the text, and the walk then gives no
  // value.
  past.skip_table_lines(5);
  EXPECT_EQ(past.next_table_line(), std::nullopt);
}

TEST(LicenceTable, TheBuiltInTableNamesEveryComponentWithAVersionAndALicence) {
  TableLineWalk walk(licence_table_text());
  // These two reads also move the walk past the header and the dashes, so the loop below sees only
  // component rows.
  ASSERT_EQ(walk.next_table_line(), "| Component | Version | SPDX |");
  ASSERT_EQ(walk.next_table_line(), "| --- | --- | --- |");
  std::set<std::string> names;
  while (std::optional<std::string_view> line = walk.next_table_line()) {
    Cells cells = table_line_cells(*line);
    // Must come before the cells are indexed. An empty piece still counts as a cell, so three
    // cells alone do not prove that version and licence are filled in.
    ASSERT_EQ(cells.size(), 3u) << *line;
    EXPECT_FALSE(cells[1].empty()) << *line;
    EXPECT_FALSE(cells[2].empty()) << *line;
    names.insert(std::string(cells[0]));
  }
  // The names must match exactly, braces included; further components in the table are allowed.
  for (const char* name : {"Dear ImGui", "GLFW", "FreeType", "GNU FriBidi", "ICU", "oneTBB", "RE2", "libarchive",
                           "zlib", "libssh", "OpenSSL", "libsecret", "{fmt}", "stb"})
    EXPECT_TRUE(names.contains(name)) << name;
}

// Every library the build links is in the table, and the table names only
// packages the set-up script installs (the build step checks that too).
TEST(LicenceTable, ComponentsMatchThePackagesTheBuildInstalls) {
  const char* source = std::getenv("NVFIND_SOURCE_DIR");
  // The test needs this variable, and building a std::string from a null pointer is undefined, so
  // it stops here.
  ASSERT_NE(source, nullptr);
  // Drops empty lines and lines starting with '#'. A file that cannot be opened gives no lines.
  auto lines = [](const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] != '#') out.push_back(line);
    return out;
  };
  std::set<std::string> installed;
  for (const std::string& p : lines(std::string(source) + "/scripts/packages.txt")) installed.insert(p);
  std::set<std::string> listed;
  for (const std::string& row : lines(std::string(source) + "/app/ui/window/licence_components.tsv")) {
    // The package is the text before the first tab; without a tab, find gives npos and the whole
    // line is taken.
    const std::string package = row.substr(0, row.find('\t'));
    EXPECT_TRUE(installed.contains(package)) << package;
    listed.insert(package);
  }
  // Packages of tools and tests: not part of the program.
  const std::set<std::string> not_linked = {"libgtest-dev", "libgmock-dev", "libbenchmark-dev", "libclang-rt-16-dev"};
  // The other direction: an installed package must be listed only if its name ends in "-dev" and
  // it is not one of the exceptions above.
  for (const std::string& p : installed) {
    if (p.ends_with("-dev") && !not_linked.contains(p)) {
      EXPECT_TRUE(listed.contains(p)) << p << " is not listed";
    }
  }
}

TEST(LicenceTable, TheEmptyFirstLineStaysEmptyInEveryLanguage) {
  for (UiLanguage language : {UiLanguage::english, UiLanguage::arabic}) {
    // Made anew in each pass, so the language is set before tr runs.
    testing::LanguageScope scope(language);
    EXPECT_EQ(tr(""), "");
  }
}

}  // namespace
}  // namespace nv
