#pragma once
// The change applier: brings a few named folders of the loaded index up to
// date. Each folder is listed on disk again and compared with its indexed
// children; new subfolders are walked completely, changed compressed files are
// listed again, and everything is applied as FolderDiffs (core/scan/
// folder_diff.h) in one write-locked step. Live monitoring hands it the parent
// folders of file-system events, the bulk file operations the folders they
// touched (the quiet form); the change check uses its per-folder step,
// rescan_folder, for every folder whose time changed.
//
// Matching a listing with the indexed children (listing_match.h): by
// lower-cased name, one row to one child, a row preferring the child with its
// exact name bytes, so two children whose names differ only in letter case keep
// their ids at every re-listing. A row whose kind or exact name differs from
// its child (a case-only rename, a file that became a folder) replaces it: the
// old entry goes with everything below it, the row comes in with a new id.
//
// Outcomes of apply_changed_folders:
//  - the change count of apply_folder_diffs (0 when nothing changed), and the
//    number of folders or new subfolders that could not be listed for a reason
//    other than a denied permission (a named folder that no longer exists is
//    not one: it is removed). What could be listed is applied all the same: a
//    named folder that could not be listed keeps what the index holds, a new
//    subfolder comes in without its contents and with a missing time, so the
//    change check lists it again. Callers ask for that check when the count
//    is above 0;
//  - "change update interrupted" (cancelled) when stop was raised: nothing is
//    applied, also when some folders were listed already;
//  - "index not ready for changes" (other) before a saved index was loaded or a
//    scan built a name order.
// Paths inside an excluded folder, paths that name no indexed folder and the
// mount folder of a network share are skipped without error. A compressed
// file that cannot be read loses its members (counted in archives_failed);
// the call still succeeds.
//
// Threads: runs on the caller's thread and blocks. The index lock is never
// held while the disk is read: short read locks look the folders and their
// children up, listings run without a lock, and one write lock applies the
// batch. Listings read stale ids harmlessly (ids are never reused, removed
// entries are skipped by the apply). Callers serialise calls with
// IndexWorkerShared::update_lock, taken before any index lock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/index/job_state.h"
#include "core/index/shared_index.h"
#include "core/rules/exclusion_matcher.h"
#include "core/scan/folder_diff.h"
#include "core/scan/folder_listing.h"

namespace nv {

inline constexpr std::string_view kChangeUpdateInterrupted = "change update interrupted";
inline constexpr std::string_view kIndexNotReady = "index not ready for changes";

// What listing a compressed file again gave.
enum class ArchiveRelist : std::uint8_t {
  not_archive,  // the name has no compressed-file kind: nothing was done
  listed,       // its members were appended
  truncated,    // appended up to a limit
  failed,       // unreadable: nothing appended
};

// Lists the members of the compressed file at `path` (bytes on disk; `name`
// its entry's name) as new entries below `parent`, appended to `out` with
// diff_folder_listing (core/scan/member_diff.h).
using ArchiveRelister = std::function<ArchiveRelist(const std::string& path, std::string_view name, ParentRef parent,
                                                    std::vector<PendingEntry>& out, const ExclusionMatcher& matcher)>;

// How the change tracking reaches the disk and its neighbours. Every member
// may be left empty.
struct ChangeSeams {
  FolderLister lister;       // empty: list_folder()
  ArchiveRelister archives;  // empty: compressed files are not listed again
  NetworkMountsSource network = &network_mount_points;
  // The program's own data folders (lower-cased, as own_data_folders() gives
  // them): never listed in, as the scan leaves them out.
  std::vector<std::string> own_data_folders;
};

// What one call or one change check shares between its folders.
struct RescanContext {
  const ExclusionMatcher& matcher;
  IndexProgress& progress;
  const ChangeSeams& seams;
  // Folders whose listing failed for a reason other than a denied permission.
  std::atomic<std::uint64_t>& unavailable;

  Result<std::vector<ListedChild>> list(std::string_view path) const;
  bool own_folder(std::string_view path) const;
};

// A folder of the index to visit next: its entry and its path on disk.
struct FolderToVisit {
  EntryId id = kNoEntry;
  std::string path;

  bool operator==(const FolderToVisit&) const = default;
};

// Lists the folder `id` at `path` (bytes on disk) and fills `diff` with what
// changed among its children; new children come in with their whole subtree.
// Gives its indexed subfolders that may be descended (not links, not network
// mounts), or none when the folder could not be listed: a folder gone from
// disk that is not a root is put on `diff.removed`; any failure but a denied
// permission adds 1 to `unavailable`. Takes short read locks itself.
// Names the index can hold only with U+FFFD in place of their bytes may read
// alike: when two rows, or two indexed children, share such a name, which is
// which cannot be told, so every entry of that name is removed and every row
// of it comes in anew with all it holds (apply_changed_folders lists the
// folder that holds such a group when it is handed a folder inside it).
std::optional<std::vector<FolderToVisit>> rescan_folder(const SharedIndex& index, EntryId id, const std::string& path,
                                                        FolderDiff& diff, const RescanContext& ctx);

// Appends `child` of the folder at `base_path` (bytes on disk) below `parent`
// to `out`, and everything below it: folders are listed (a failure other than
// a denied permission adds 1 to `unavailable` and leaves the folder with a
// missing time, so a later check lists it again), compressed files listed
// when the matcher's index_archives is on. Reads no index.
void rescan_subtree(const std::string& base_path, ParentRef parent, const ListedChild& child,
                    std::vector<PendingEntry>& out, const RescanContext& ctx);

// What one call of the applier did.
struct ChangesApplied {
  std::uint64_t changes = 0;      // the change count of apply_folder_diffs
  std::uint64_t unavailable = 0;  // folders that could not be listed (see above)
  bool operator==(const ChangesApplied&) const = default;
};

// The applier (see the outcomes above). `paths` are folder paths as bytes.
Result<ChangesApplied> apply_changed_folders(const SharedIndex& index, std::span<const std::string> paths,
                                            const ExclusionMatcher& matcher, IndexProgress& progress,
                                            const ChangeSeams& seams = {});

// The same, giving the change count, or 0 when the call failed.
std::uint64_t apply_changed_folders_quietly(const SharedIndex& index, std::span<const std::string> paths,
                                            const ExclusionMatcher& matcher, IndexProgress& progress,
                                            const ChangeSeams& seams = {});

// A folder's modification time in whole seconds (kMissingTime when the system
// gives none), following links; the metadata error (not_found when it is gone,
// permission_denied) when it cannot be read.
Result<std::int64_t> folder_time_on_disk(const std::string& path);

// Whether a folder time read at `now` (Unix seconds) can vouch for a listing
// made after it. Times are whole seconds, so a change later in the second the
// time was read leaves the time as it was: a time of the current second is
// stored as missing instead, and the next check lists the folder again rather
// than trusting it. A time in the future (a clock set wrong, a copied or
// unpacked tree) is stored as read: any change made before that second gives
// the folder the current time, which differs from it, so listing such a
// folder at every check would buy nothing.
bool folder_time_settled(std::int64_t time, std::int64_t now);

}  // namespace nv
