#pragma once
// Action targets: what an action on selected results (open, open with,
// preview, open containing folder, drag-out) needs of each selected entry,
// copied out of the index so that the action can run on a worker thread
// without touching the index again, and the step that turns one target into
// a file on the local disk.
//
// Three kinds of target: a local path; a member of a compressed file (the
// compressed file's path and the member's path components); an item on a
// server (the index root's server path text, the path on the server, its
// size and folder flag). A compressed file that is itself selected is a local
// target; a folder inside one is a member target.
//
// Threads: read_selected_items() runs on the GUI thread and never waits for
// the index lock. local_file_for_action() runs on worker threads (it extracts
// or downloads and so may block for long); any number may run at once. The
// other functions are pure.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/index/entry_record.h"
#include "core/index/shared_index.h"

namespace nv {

struct LocalTarget {
  std::string path;
  bool operator==(const LocalTarget&) const = default;
};

struct ArchiveTarget {
  std::string archive_path;          // the compressed file, a file entry of the index
  std::vector<std::string> members;  // from the first level inside it down to the entry
  bool operator==(const ArchiveTarget&) const = default;
};

struct ServerTarget {
  std::string root;         // the index root's name: a server path text
  std::string server_path;  // absolute path of the item on the server
  std::uint64_t size = 0;
  bool folder = false;
  bool operator==(const ServerTarget&) const = default;
};

using ActionTarget = std::variant<LocalTarget, ArchiveTarget, ServerTarget>;

// One target per usable id, in the order of `ids` (an id past the entry table
// or of a removed entry is skipped; a repeated id gives two targets).
// REQUIRES: the read lock of the store.
std::vector<ActionTarget> action_targets(const IndexStore& store, std::span<const EntryId> ids);

// action_targets() under the read lock taken without waiting: nullopt when a
// writer holds the lock or waits for it (the caller says the index is busy).
// An empty list means that no id was usable any more.
std::optional<std::vector<ActionTarget>> read_selected_items(const SharedIndex& index, std::span<const EntryId> ids);

// ---- From a target to a local file ------------------------------------------

// Downloads a server file into the private folder: the copy's local path, or
// the translated text of why not ({e} of "Could not download {name}: {e}").
// `progress` gets the bytes received so far. Tests put their own in place.
using ServerDownload = std::function<std::expected<std::string, std::string>(
    const ServerTarget& target, const std::function<void(std::uint64_t done)>& progress)>;

// What local_file_for_action uses beyond the target.
struct ActionContext {
  // Sends a status-line notice (translated) to the window; may be empty.
  std::function<void(std::string)> notice;
  // The private folder that members are extracted into (open_folder.h);
  // empty means private_open_folder().
  std::string private_folder;
  // Server downloads; empty: open_server_file() into the private folder.
  ServerDownload download;
};

struct LocalFile {
  std::string path;
  std::optional<std::string> notice;  // to show before the path is used
  bool operator==(const LocalFile&) const = default;
};

// A file on the local disk for `target`, or the translated message of why
// not. A local target is used as it is; a member is extracted into the
// private folder, except for a RAR member, which gives the compressed file
// itself with a notice when `rar_fallback` is set and fails otherwise; a
// server folder fails with "Choose a file for this action"; a server file is
// downloaded, with the notices "Downloading {name} from the server..." and
// the percentages sent through the context as they happen. Blocking.
std::expected<LocalFile, std::string> local_file_for_action(const ActionTarget& target, bool rar_fallback,
                                                            const ActionContext& context);

// The address of the server folder holding a server item ("sftp://host/dir/");
// nullopt for other targets and for a root text that names no server.
std::optional<std::string> server_url_for_entry(const ActionTarget& target);

// Where a target lives as one text: the path of a local item, the compressed
// file of a member, the server address and path of a server item (the root
// text itself when it names no server).
std::string archive_file_for_entry(const ActionTarget& target);

// The last component of a server path: the text after its last "/" (all of
// it without one; empty when it ends with "/").
std::string server_item_name(std::string_view server_path);

// The download progress of one file, reported in steps of at least ten
// percentage points: "Downloading {name}: {percent}%".
class DownloadProgressNotice {
 public:
  // `total` 0 counts as 1, so the percentage never divides by zero.
  DownloadProgressNotice(std::uint64_t total, std::string name, std::function<void(std::string)> notice);
  // Called with the bytes received so far.
  void operator()(std::uint64_t done);

 private:
  std::uint64_t total_;
  std::uint64_t last_percent_ = 0;
  std::string name_;
  std::function<void(std::string)> notice_;
};

}  // namespace nv
