#pragma once
// The change tracking's seams (core/live/change_applier.h) filled with the
// real neighbours: compressed files are listed again with
// list_archive_members() under ArchiveLimits{}, folders with list_folder().
// The window hands these to the change check and live monitoring.
//
// Pure construction; the function objects are called on the change tracking's
// threads and share nothing.

#include <string>
#include <vector>

#include "core/jobs/archive_index.h"
#include "core/live/change_applier.h"
#include "core/live/change_check.h"

namespace nv {

// Lists a compressed file again through `lister` (empty: list_archive_members)
// and appends its members with diff_folder_listing(); a name without a
// compressed-file kind is left alone.
ArchiveRelister archive_relister(ArchiveLister lister = {});

// Seams for the program: the real folder listing, compressed files listed
// again, and the program's own data folders (lower-cased) kept out.
ChangeSeams change_seams(std::vector<std::string> own_data_folders);

// The change check's server refresh: refresh_servers() (server_listing.h)
// with the limits the check hands it.
RefreshServersFn server_refresher();

}  // namespace nv
