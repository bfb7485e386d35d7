#pragma once
// Lists the members of one compressed file (zip, 7z, tar, tar.gz, gz, RAR)
// without extracting anything: the zip central directory, the 7z header
// database, the gz header and trailer and the RAR block headers are read; only
// tar and tar.gz are read through (tar.gz through the decoder, which is why it
// has a size limit).
//
// Called by the compressed-file listing of the index and by the change
// applier, both with ArchiveLimits{}. Blocking, for up to about the time
// budget; any thread; never writes; the file is closed before returning.

#include <cstdint>
#include <optional>
#include <string>

#include "core/archive/archive_member.h"
#include "core/base/read_file.h"

namespace nv {

// A path that is no regular file (a FIFO, a device, a folder with a
// compressed-file name) is never read; its error text is kNotRegularFile
// (read_file.h), the one text for that refusal.

// The listing of the file at `path`, or why there is none (never a partial
// list with an error). `now` replaces the steady clock for the deadline
// (tests); empty means the real one.
ArchiveResult list_archive_members(const std::string& path, const ArchiveLimits& limits,
                                   std::function<Deadline::Clock::time_point()> now = {});

// The tar walk: every listed entry of the libarchive reader over `fd` into
// `state`. `file_size` is the plain tar's size on disk (an entry whose data
// would end past it is "truncated"), or none for tar.gz. The deadline is
// tested before every entry and, for tar.gz, before every block decoded while
// skipping an entry's data (TimedOut: nothing is listed).
std::expected<void, ArchiveError> list_tar_members(int fd, bool gzipped, std::optional<std::uint64_t> file_size,
                                                   ListingState& state);

}  // namespace nv
