/*
 * Builds the function objects that let change tracking list compressed files and servers again,
 * each a thin adapter from the tracker's signature to the real listing code. The pieces hold no
 * common state, and each adapter does its work only when it is called.
 */
#include "core/jobs/change_seams.h"

#include "core/archive/archive_kind.h"
#include "core/archive/archive_listing.h"
#include "core/jobs/server_listing.h"
#include "core/scan/member_diff.h"

namespace nv {

ArchiveRelister archive_relister(ArchiveLister lister) {
  return [lister = std::move(lister)](const std::string& path, std::string_view name, ParentRef parent,
                                      std::vector<PendingEntry>& out, const ExclusionMatcher& matcher) {
    // The kind is judged from the name alone, before the file is listed, so an ordinary file ends
    // here with nothing appended to out.
    if (archive_kind_of(name) == ArchiveKind::None) return ArchiveRelist::not_archive;
    const ArchiveResult listed = lister ? lister(path, ArchiveLimits{}) : list_archive_members(path, ArchiveLimits{});
    if (!listed) return ArchiveRelist::failed;
    diff_folder_listing(out, parent, path, listed->members, matcher);
    // Members of a truncated listing were appended above as well; the result tells the caller that
    // the set is partial.
    return listed->truncated ? ArchiveRelist::truncated : ArchiveRelist::listed;
  };
}

ChangeSeams change_seams(std::vector<std::string> own_data_folders) {
  ChangeSeams seams;
  seams.archives = archive_relister();
  seams.own_data_folders = std::move(own_data_folders);
  return seams;
}

RefreshServersFn server_refresher() {
  return [](const SharedIndex& index, IndexProgress& progress, const ExclusionMatcher& matcher,
            std::span<const std::string> servers, const ServerListLimits& limits) {
    return refresh_servers(index, progress, matcher, servers, remote_options(limits));
  };
}

}  // namespace nv
