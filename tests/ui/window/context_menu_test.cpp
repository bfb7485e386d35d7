/*
 * Checks a results context menu from its data up to its drawing. Row records go in to give the
 * exclude entries, and a location count with command facts goes in to give the main entries; both
 * are flattened into small comparable structs so that label, order and state are compared
 * together. The last test drives the menu itself through ImGui frames: it opens the menu once,
 * then draws for as long as the menu asks for another frame.
 */
#include "ui/window/context_menu.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "../text/imgui_fixture.h"

namespace nv {
namespace {

using K = ExclusionRequestKind;

// The name carries its extension and the extension field has no dot: file("report.txt", "txt")
// gets the full path "/home/me/docs/report.txt". The name is copied, not moved, because the full
// path reads it again.
RowRecord file(std::string name, std::string extension, std::string folder = "/home/me/docs") {
  RowRecord r;
  r.name = name;
  r.extension = std::move(extension);
  r.folder_path = folder;
  r.full_path = folder + "/" + name;
  return r;
}

// folder_path holds the parent, so only full_path names the folder itself: folder(".cache") has
// "/home/me" and "/home/me/.cache".
RowRecord folder(std::string name, std::string parent = "/home/me") {
  RowRecord r;
  r.name = name;
  r.folder_path = parent;
  r.full_path = parent + "/" + name;
  r.is_folder = 1;
  return r;
}

// What a user reads in the submenu: each label with its value, and the request.
struct Rule {
  // A view, so the label text must outlive the entry it was taken from.
  std::string_view label;
  std::string value;
  std::string hover;
  // Its text is filled for the extension and folder start kinds and stays empty for the name, path
  // and custom kinds.
  ExclusionRequest request;
  bool operator==(const Rule&) const = default;
};

std::vector<Rule> rules(const RowRecord* record) {
  std::vector<Rule> out;
  // The reference is not const so that the strings can be moved out of each entry.
  for (ExcludeRuleEntry& e : exclude_rule_entries(record))
    out.push_back(Rule{e.label, std::move(e.value), std::move(e.hover), std::move(e.request)});
  return out;
}

const Rule kCustom{"Custom rule...", "", "", {K::custom_rule, ""}};

TEST(ExcludeRules, AFileOffersItsTypeItsNameItsFolderAndACustomRule) {
  RowRecord report = file("report.txt", "txt");
  // The value fills the placeholder in the label, so "txt" reads as "*.txt". The path offered for
  // a file is the folder that holds it.
  EXPECT_EQ(rules(&report), (std::vector<Rule>{
                                {"This file type (*.{ext})", "txt", "", {K::extension, "txt"}},
                                {"Any file named {name}", "report.txt", "", {K::name, ""}},
                                {"Files in this folder: {path}", "/home/me/docs", "", {K::folder_path, ""}},
                                kCustom,
                            }));
}

// An empty extension drops the entry instead of showing it with an empty value, so the name rule
// moves up to first place.
TEST(ExcludeRules, AFileWithoutExtensionHasNoFileTypeEntry) {
  RowRecord makefile = file("Makefile", "");
  EXPECT_EQ(rules(&makefile), (std::vector<Rule>{
                                  {"Any file named {name}", "Makefile", "", {K::name, ""}},
                                  {"Files in this folder: {path}", "/home/me/docs", "", {K::folder_path, ""}},
                                  kCustom,
                              }));
}

TEST(ExcludeRules, AFolderStartingWithAMarkerOffersAllSuchFolders) {
  RowRecord cache = folder(".cache");
  // For a folder the path value is its own full path, not its parent. The doubled backslash is one
  // character in the text: the hover reads *\.cache.
  EXPECT_EQ(rules(&cache), (std::vector<Rule>{
                               {"This folder only: {path}", "/home/me/.cache", "", {K::folder_path, ""}},
                               {"Any folder named {name}", ".cache", "*\\.cache", {K::name, ""}},
                               {"Any folder starting with {marker}", ".", ".*", {K::folder_start, "."}},
                               kCustom,
                           }));
  for (std::string marker : {"#", "$", "_", "~"}) {
    RowRecord f = folder(marker + "tmp");
    // Stops the test here if the list is short, since the next line reads index 2, the place of
    // the starting-with entry.
    ASSERT_EQ(rules(&f).size(), 4u) << marker;
    EXPECT_EQ(rules(&f)[2].request, (ExclusionRequest{K::folder_start, marker}));
  }
}

TEST(ExcludeRules, AFolderStartingWithAMinusHasNoStartingWithEntry) {
  RowRecord dash = folder("-build");
  EXPECT_EQ(rules(&dash), (std::vector<Rule>{
                              {"This folder only: {path}", "/home/me/-build", "", {K::folder_path, ""}},
                              {"Any folder named {name}", "-build", "*\\-build", {K::name, ""}},
                              kCustom,
                          }));
}

// A null record gives an empty list, without even the custom rule that ends the other lists.
TEST(ExcludeRules, ARowWithoutARecordOffersNothing) { EXPECT_TRUE(rules(nullptr).empty()); }

// The entries as a user reads them: label, enabled, reason.
struct Shown {
  std::string_view label;
  bool enabled;
  // Empty for an enabled entry, but a disabled one can have an empty reason too, as a row without
  // a record shows.
  std::string_view reason;
  bool operator==(const Shown&) const = default;
};

// Separators are left out, so the indexes used in the tests below count only real entries and do
// not shift when a separator is added or moved.
std::vector<Shown> shown(std::optional<std::uint64_t> count, const CommandFacts& facts) {
  std::vector<Shown> out;
  for (const ContextEntry& e : context_menu_entries(count, facts))
    if (e.kind != ContextEntry::Kind::separator) out.push_back({e.label, e.availability.enabled, e.availability.reason});
  return out;
}

TEST(ContextMenu, ALocalFile) {
  CommandFacts facts{.selection = {.selection_empty = false}, .row = {.has_record = true}};
  // Without a count there is no locations entry and "Open" has index 0. The tests below rely on
  // this order: 4 is exclude, 5 export, 6 copy, 7 move and 8 delete.
  EXPECT_EQ(shown(std::nullopt, facts), (std::vector<Shown>{
                                            {"Open", true, ""},
                                            {"Open with...", true, ""},
                                            {"Preview file", true, ""},
                                            {"Open containing folder", true, ""},
                                            {"Exclude from index", true, ""},
                                            {"Export selected as TXT...", true, ""},
                                            {"Copy selected to...", true, ""},
                                            {"Move selected to...", true, ""},
                                            {"Delete selected...", true, ""},
                                            {"Copy Full Name to Clipboard", true, ""},
                                            {"Copy Path to Clipboard", true, ""},
                                            {"Copy Name to Clipboard", true, ""},
                                        }));
}

TEST(ContextMenu, AGroupHeaderShowsItsLocationsFirstAndBlocksTheBulkEntries) {
  CommandFacts facts{.row = {.has_record = true, .group_header = true}};
  // Read unflattened because Shown does not keep the value that fills {count}.
  std::vector<ContextEntry> entries = context_menu_entries(3, facts);
  EXPECT_EQ(entries[0].label, "Show all {count} locations");
  EXPECT_EQ(entries[0].value, "3");
  std::vector<Shown> s = shown(3, facts);
  // The locations entry pushes the others down by one, so export to delete are at 6 to 9 instead
  // of 5 to 8. The label is taken from the entry itself, so only the state and the reason are
  // checked.
  for (std::size_t i = 6; i <= 9; ++i) EXPECT_EQ(s[i], (Shown{s[i].label, false, kExpandTheGroup})) << s[i].label;
}

TEST(ContextMenu, ArchiveAndServerRows) {
  CommandFacts member{.row = {.has_record = true, .in_archive = true}};
  std::vector<Shown> s = shown(std::nullopt, member);
  EXPECT_EQ(s[4], (Shown{"Exclude from index", false, kInsideACompressedFile}));
  EXPECT_EQ(s[5], (Shown{"Export selected as TXT...", true, ""}));
  EXPECT_EQ(s[6], (Shown{"Copy selected to...", false, kInsideACompressedFile}));

  // Both flags are set to fix the priority: the server reason wins over the archive reason.
  CommandFacts server{.row = {.has_record = true, .in_archive = true, .on_server = true}};
  s = shown(std::nullopt, server);
  EXPECT_EQ(s[4], (Shown{"Exclude from index", false, kOnAServer}));
  EXPECT_EQ(s[8], (Shown{"Delete selected...", false, kOnAServer}));

  // A local row while a server file is also selected.
  CommandFacts mixed{.selection = {.selection_empty = false, .server_item = true}, .row = {.has_record = true}};
  // Exclude follows the row, which is local, and stays enabled. Move follows the whole selection,
  // so one server item blocks it, while export still works.
  s = shown(std::nullopt, mixed);
  EXPECT_EQ(s[4], (Shown{"Exclude from index", true, ""}));
  EXPECT_EQ(s[5], (Shown{"Export selected as TXT...", true, ""}));
  EXPECT_EQ(s[7], (Shown{"Move selected to...", false, kOnAServer}));
}

TEST(ContextMenu, AFolderOrAnUndrawnRowCannotBeOpenedWithOrPreviewed) {
  std::vector<Shown> s = shown(std::nullopt, CommandFacts{.row = {.has_record = true, .is_folder = true}});
  EXPECT_EQ(s[1], (Shown{"Open with...", false, "Choose a file for this action"}));
  EXPECT_EQ(s[2], (Shown{"Preview file", false, "Choose a file for this action"}));
  // Default facts have no record: these entries are disabled with no reason to show, yet "Open"
  // stays enabled.
  s = shown(std::nullopt, CommandFacts{});
  EXPECT_EQ(s[1], (Shown{"Open with...", false, ""}));
  EXPECT_EQ(s[4], (Shown{"Exclude from index", false, ""}));
  EXPECT_EQ(s[0], (Shown{"Open", true, ""}));
}

// An idle window draws a frame only when asked: the menu must keep asking
// until a frame has shown it, or it appears only at the next input.
TEST(ContextMenu, AsksForFramesUntilTheMenuIsShown) {
  testing::ImGuiFixture gui;
  ResultContextMenu menu;
  const RowRecord record = file("a.txt", "txt");
  const CommandFacts facts{.selection = {.selection_empty = false}, .row = {.has_record = true}};
  // Reads ImGui's own state. A popup on the stack has no window until it first begins, and a new
  // one is hidden while its size is measured. WasActive is copied from Active when a frame starts,
  // so it tells of the frame before the last one.
  auto shown = [] {
    ImGuiContext& g = *GImGui;
    return !g.OpenPopupStack.empty() && g.OpenPopupStack.back().Window != nullptr &&
           !g.OpenPopupStack.back().Window->Hidden && g.OpenPopupStack.back().Window->WasActive;
  };
  gui.frame([&] { menu.open(RowIndex{3}, EntryId{7}, Point2{100, 100}, false); });
  int frames = 0;
  // The limit turns a menu that never stops asking into a failed test instead of an endless loop.
  while (menu.needs_frame() && frames < 10) {
    gui.frame([&] {
      if (menu.open_row()) menu.draw(EntryId{7}, std::nullopt, &record, facts, false);
    });
    ++frames;
  }
  EXPECT_LT(frames, 10) << "the menu stops asking";
  // Catches the opposite error, a menu that stops asking too soon: with zero frames drawn the
  // limit check above would still pass.
  EXPECT_TRUE(shown()) << "the last frame asked for shows the menu";
  // One more frame with the menu open must not start the asking again.
  gui.frame([&] {
    if (menu.open_row()) menu.draw(EntryId{7}, std::nullopt, &record, facts, false);
  });
  EXPECT_FALSE(menu.needs_frame());
}

}  // namespace
}  // namespace nv
