#pragma once
// The plain steps of the bulk file operations: cleaning the selection's
// paths, copying, moving, sending to the trash and writing the export file.
// They work on the disk only: they never touch the index and never re-list.
// Each step that changes the disk says which folders it touched, so the job
// that ran it (core/jobs/file_operation_job.h) re-lists each of them once.
//
// Nothing is ever overwritten: targets are created exclusively (O_EXCL,
// mkdirat, symlinkat, renameat2 with RENAME_NOREPLACE). Copying and removing
// walk folders by descriptors relative to their parent, without recursion and
// without following symbolic links, so paths longer than PATH_MAX are handled
// as the scan handles them.
//
// Threads: any thread; the steps share nothing. A step given a stop flag
// checks it between two entries; a stopped copy removes the file it was
// writing and reports the operation's failure text.

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/result.h"

namespace nv {

enum class FileOperation : std::uint8_t { export_txt = 0, copy = 1, move = 2, trash = 3 };

// The cleaned list, or the translated refusal: a path that is not absolute,
// names a root, holds "." or "..", or holds a NUL byte. Repeats and paths
// inside another listed path are dropped (drop_nested_paths).
std::expected<std::vector<std::string>, std::string> validate_operation_paths(const std::vector<std::string>& paths);

// The paths that are neither repeats nor inside another listed path, in
// their order. Paths are compared component by component ("/a/b" is inside
// "/a", "/ab" is not; "/a/" and "/a" are one path).
std::vector<std::string> drop_nested_paths(const std::vector<std::string>& paths);

// Whether `path` is the root of a mounted file system (the kernel's mount
// root attribute, else the mount table). A btrfs subvolume is not one.
bool is_mount_point(const std::string& path);

// Copies `source` (not following it when it is a link) to `target`, which
// must not exist: folders with everything below them, files with their bytes
// and permission bits, links as links. Times are kept only when `keep_times`
// (a move across file systems). Special files fail with "Special files cannot
// be copied.". A failure leaves what was copied before it, never a partly
// written file, and never changes a name that existed before.
Result<void> copy_recursive(const std::string& source, const std::string& target, bool keep_times = false,
                            const std::atomic<bool>* stop = nullptr);

// What a test may do between the steps of a move across file systems.
struct FileOperationHooks {
  // Runs after an item was copied and before its source is removed.
  std::function<void(const std::string& source)> before_removal;
  // Replaces `gio` (tests put a fake first on PATH instead, so this stays
  // empty outside the trash tests' own needs).
  std::string trash_program = "gio";
};

struct FileOperationOutcome {
  // Empty on success; otherwise the translated failure text.
  std::optional<std::string> failure;
  // The folders whose contents may have changed, each once, in first-touched order.
  std::vector<std::string> touched_folders;
};

// Copy (1), Move (2) or Trash (3) of cleaned paths; `destination` is the
// chosen folder for Copy and Move. A mount point among the paths is refused
// before anything is done. The first failure stops; what was done before it
// stays done and is among the touched folders.
FileOperationOutcome run_file_operation(FileOperation op, const std::vector<std::string>& paths,
                                        const std::string& destination, const std::atomic<bool>* stop = nullptr,
                                        const FileOperationHooks& hooks = {});

// Writes one line a path ("\n" after each, the last too) into `target` and
// gives the number of lines. A regular file (new or existing) is written to
// a temporary beside it and renamed into place only when all of it is
// written, so a failed export leaves an existing file as it was; the new
// file gets the old one's permission bits, or 0666 before the umask. A
// target that is a symbolic link or no regular file is written in place.
// `next` gives the paths one by one; it returns false at the end.
Result<std::size_t> export_paths_to_file(const std::string& target, const std::function<bool(std::string&)>& next);

// The argument lists `gio trash --` runs with: every path once, in order,
// each list short enough for one program start (`limit` bytes of arguments).
std::vector<std::vector<std::string>> split_trash_arguments(const std::vector<std::string>& paths, std::size_t limit);

}  // namespace nv
