/*
 * Checks when a command can be used and which reason is given when it cannot, for the menu bar,
 * the toolbar and the context menu. Each check hands command_availability a command, the place it
 * was called from and a set of facts, then compares the whole result, so a wrong reason fails just
 * as a wrong on or off does. The same facts may give different answers by source, because the
 * context menu goes by the clicked row as well as the selection.
 */
#include "ui/window/commands.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

constexpr Availability kOn{};
// Off with an empty reason is a result of its own, distinct from off with a text to show.
constexpr Availability kOffSilently{false, {}};
Availability off(std::string_view reason) { return Availability{false, reason}; }

TEST(CommandAvailability, MenuBarBulkEntries) {
  CommandFacts empty;  // nothing selected
  EXPECT_EQ(command_availability({CommandId::export_selected}, CommandSource::menu_bar, empty), off(kSelectResultsFirst));
  EXPECT_EQ(command_availability({CommandId::copy_to}, CommandSource::menu_bar, empty), off(kSelectResultsFirst));

  CommandFacts header;
  header.selection = {.selection_empty = false, .group_header_selected = true};
  // File > Export does not look at group headers; Edit's entries do.
  EXPECT_EQ(command_availability({CommandId::export_selected}, CommandSource::menu_bar, header), kOn);
  // The same header that left export on above stops a move, so the two commands cannot share one
  // rule in the menu bar.
  EXPECT_EQ(command_availability({CommandId::move_to}, CommandSource::menu_bar, header), off(kExpandTheGroup));

  CommandFacts server;
  // Both facts are set to show their order: the server reason is the one given. Neither of them
  // stops export, from the menu bar or from the toolbar.
  server.selection = {.selection_empty = false, .server_item = true, .archive_item = true};
  EXPECT_EQ(command_availability({CommandId::delete_selected}, CommandSource::menu_bar, server), off(kOnAServer));
  EXPECT_EQ(command_availability({CommandId::export_selected}, CommandSource::menu_bar, server), kOn);
  EXPECT_EQ(command_availability({CommandId::export_selected}, CommandSource::toolbar, server), kOn);
  EXPECT_EQ(command_availability({CommandId::copy_to}, CommandSource::toolbar, server), off(kOnAServer));
}

TEST(CommandAvailability, ContextMenuBulkEntriesCountTheClickedRow) {
  using C = CommandId;
  struct Case {
    const char* what;
    CommandFacts facts;
    Availability export_, copy;
  } cases[] = {
      {"local row", {.row = {.has_record = true}}, kOn, kOn},
      {"row in a compressed file", {.row = {.has_record = true, .in_archive = true}}, kOn,
       off(kInsideACompressedFile)},
      {"server row inside a compressed file", {.row = {.has_record = true, .in_archive = true, .on_server = true}},
       kOn, off(kOnAServer)},
      {"local row, a server file also selected",
       {.selection = {.selection_empty = false, .server_item = true}, .row = {.has_record = true}}, kOn,
       off(kOnAServer)},
      {"group header row", {.row = {.has_record = true, .group_header = true}}, off(kExpandTheGroup),
       off(kExpandTheGroup)},
      {"file operation runs", {.selection = {.file_op_running = true}, .row = {.has_record = true}},
       off(kFileOperationRuns), off(kFileOperationRuns)},
      {"row without a record", {}, kOn, kOn},
  };
  // Most cases leave the selection empty, which would refuse these commands in the menu bar but
  // does not here, as the clicked row counts. The selection still matters: a server file selected
  // elsewhere stops copying from a local row. A group header stops export too, unlike in the File
  // menu, and a row without a record refuses nothing.
  for (const Case& c : cases) {
    EXPECT_EQ(command_availability({C::export_selected}, CommandSource::context_menu, c.facts), c.export_) << c.what;
    for (C id : {C::copy_to, C::move_to, C::delete_selected})
      EXPECT_EQ(command_availability({id}, CommandSource::context_menu, c.facts), c.copy) << c.what;
  }
}

TEST(CommandAvailability, ContextMenuRowEntries) {
  using C = CommandId;
  // Builds facts with an empty selection, so the answers below rest on the clicked row and the
  // busy flag alone.
  const auto at = [](C id, ClickedRowFacts row, bool busy = false) {
    return command_availability({id}, CommandSource::context_menu, CommandFacts{.exclusion_busy = busy, .row = row});
  };
  EXPECT_EQ(at(C::open_with, {.has_record = true}), kOn);
  EXPECT_EQ(at(C::preview, {.has_record = true, .is_folder = true}), off("Choose a file for this action"));
  // A missing record turns this command off without a reason, while plain open just below stays on
  // for the same row.
  EXPECT_EQ(at(C::open_with, {}), kOffSilently);  // not drawn this frame
  EXPECT_EQ(at(C::open, {}), kOn);

  EXPECT_EQ(at(C::exclude_from_index, {.has_record = true}), kOn);
  // A running exclusion gives no reason, unlike a row that lies in a compressed file or on a
  // server.
  EXPECT_EQ(at(C::exclude_from_index, {.has_record = true}, /*busy=*/true), kOffSilently);
  EXPECT_EQ(at(C::exclude_from_index, {}), kOffSilently);
  EXPECT_EQ(at(C::exclude_from_index, {.has_record = true, .in_archive = true}), off(kInsideACompressedFile));
  // With both facts set the server reason wins again, the same order as for the bulk commands.
  EXPECT_EQ(at(C::exclude_from_index, {.has_record = true, .in_archive = true, .on_server = true}), off(kOnAServer));
}

// Regression: with nothing selected and no current row, File > Open said
// "Nothing to open: the selected item is no longer in the index", and Edit >
// Copy Full Name emptied the clipboard. Outside the context menu each now
// waits for something to act on and says so.
TEST(CommandAvailability, OpenAndCopyNeedSomethingToActOn) {
  using C = CommandId;
  const Availability none = off(kSelectResultsFirst);
  CommandFacts nothing;
  // The two sets of facts are opposites: here a current row with an empty selection, next a
  // selection with no current row. Together they show which of the two a command depends on.
  CommandFacts current{.has_current_row = true};
  CommandFacts selected{.selection = {.selection_empty = false}};
  struct Case {
    C id;
    Availability nothing, current_only, selected_only;
  } cases[] = {
      {C::open, none, kOn, kOn},
      {C::open_path, none, kOn, kOn},
      {C::open_with, none, kOn, none},  // these act on the current row alone
      {C::preview, none, kOn, none},
      {C::copy_full_name, none, none, kOn},  // these copy the selection
      {C::copy_path, none, none, kOn},
  };
  // Open and open path accept either one, so they are refused only when both are missing. The id
  // is printed as a number to tell which case failed.
  for (const Case& c : cases) {
    EXPECT_EQ(command_availability({c.id}, CommandSource::menu_bar, nothing), c.nothing) << static_cast<int>(c.id);
    EXPECT_EQ(command_availability({c.id}, CommandSource::menu_bar, current), c.current_only) << static_cast<int>(c.id);
    EXPECT_EQ(command_availability({c.id}, CommandSource::menu_bar, selected), c.selected_only)
        << static_cast<int>(c.id);
  }
  // The context menu selects its row first: its entries never wait.
  CommandFacts clicked{.row = {.has_record = true}};
  // These facts have neither a selection nor a current row, which the menu bar would refuse for
  // all six commands.
  for (C id : {C::open, C::open_path, C::open_with, C::preview, C::copy_full_name, C::copy_path})
    EXPECT_EQ(command_availability({id}, CommandSource::context_menu, clicked), kOn) << static_cast<int>(id);
}

TEST(CommandAvailability, OtherEntries) {
  // With default facts, undo is off and says why, the bookmark placeholder is off without a word,
  // and refresh is on because it needs no selection.
  EXPECT_EQ(command_availability({CommandId::undo_exclusion}, CommandSource::menu_bar, {}), off("Nothing to undo"));
  EXPECT_EQ(command_availability({CommandId::undo_exclusion}, CommandSource::menu_bar, {.undo_offer = true}), kOn);
  EXPECT_EQ(command_availability({CommandId::no_bookmarks}, CommandSource::menu_bar, {}), kOffSilently);
  EXPECT_EQ(command_availability({CommandId::refresh}, CommandSource::menu_bar, {}), kOn);
}

}  // namespace
}  // namespace nv
