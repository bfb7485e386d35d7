#pragma once
// Which actions the selection allows, and why not.
//
// Items inside compressed files and files on servers are read-only copies
// for this program: they can be opened and exported as a list, never copied,
// moved, deleted or excluded. A group of identical files stands for several
// locations, so an action on its header row would be ambiguous: the user
// expands the group and picks one. And no bulk action starts while the
// results on screen are outdated or a file operation still runs.
//
// The two item tests only try the index's read lock: while a worker writes
// they answer "no" at once, so a menu never stalls a frame (the file
// operation itself refuses such items later). Each looks at no more than the
// first 4,096 selected rows, so its cost is bounded whatever the selection.
//
// Thread safety: GUI thread; plain functions over borrowed fields. The item
// tests take and release the SharedIndex read lock themselves, so the caller
// must not hold it.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/translate.h"
#include "core/index/shared_index.h"
#include "ui/table/result_rows.h"
#include "ui/table/row_selection.h"

namespace nv {

// The bulk actions, numbered as the file operations: export the paths as
// text, copy to a folder, move to a folder, delete (to the trash).
enum class BulkAction : std::uint8_t { export_paths = 0, copy_to = 1, move_to = 2, remove = 3 };

// The untranslated label of a bulk action ("Export TXT...", "Copy to...",
// "Move to...", "Delete..."): its toolbar button and the {action} of
// "{action} | {count} selected".
std::string_view bulk_action_label(BulkAction action);

// Selected rows an item test looks at, at most.
inline constexpr std::uint64_t kItemTestRows = 4096;

// The three reasons a disabled bulk entry gives (untranslated).
inline constexpr std::string_view kOnAServer = tr_key("On a server");
inline constexpr std::string_view kInsideACompressedFile = tr_key("Inside a compressed file");
inline constexpr std::string_view kExpandTheGroup = tr_key("Expand the group and choose a location");
// Why a bulk entry is off while the refusal is not about the items.
inline constexpr std::string_view kSelectResultsFirst = tr_key("Select one or more results first");
inline constexpr std::string_view kFileOperationRuns = tr_key("Another file operation is still running");
inline constexpr std::string_view kResultsUpdating = tr_key("The results are being updated");

// Whether a selected row's entry lies under a server source. No without any
// configured server (`servers_configured`), or when the lock is not free.
bool selection_has_server_item(const SharedIndex& index, bool servers_configured, const RowsView& rows,
                               const RowSelection& selection);

// Whether a selected row's entry lies inside a compressed file. No when
// compressed files are not indexed (`index_archives` off), or when the lock
// is not free.
bool selection_has_archive_item(const SharedIndex& index, bool index_archives, const RowsView& rows,
                                const RowSelection& selection);

// What the bulk rules read, gathered once.
struct SelectionFacts {
  bool selection_empty = true;
  bool results_outdated = false;  // generation_shown != generation_sent
  bool file_op_running = false;
  bool group_header_selected = false;
  bool server_item = false;
  bool archive_item = false;
};

// Whether the selection allows `action` now.
bool selection_allows_action(const SelectionFacts& facts, BulkAction action);

// Why a bulk action is refused (untranslated), the first that holds: nothing
// is selected; a server item is selected ("On a server"); a compressed-file
// item ("Inside a compressed file"); a group's head row ("Expand the group
// and choose a location"); another file operation runs; the results on
// screen are about to change. Callers show it only on disabled entries.
// (It once said "Expand the group..." for all but the first two, also with
// nothing selected, which sent the user looking for a group.)
std::string_view bulk_action_blocked_reason(const SelectionFacts& facts);

// At the first selected row that is a group header row (in walk order), the
// group is expanded (the selection then holds nothing and the header is the
// current and anchor row), `notice` says "Choose a location below the
// expanded group" (translated) and the answer is yes: the caller must not
// act. No such row: no, and nothing changes.
bool require_location_choice(const GroupRowsFields& fields, std::string& notice);

}  // namespace nv
