/*
 * Picks a reader by the file name's suffix, opens the file once and runs that reader's walk over
 * the descriptor. Zip, 7z, tar and gz members go straight to add_archive_member(), RAR members
 * through sink_of(), so one ListingState carries the list, the limit and the deadline for all
 * kinds. end_of_walk() turns each answer into going on, a successful stop at the limit, or
 * TimedOut.
 */
#include "core/archive/archive_listing.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

#include "core/archive/archive_kind.h"
#include "core/archive/dos_time.h"
#include "core/archive/gz_header.h"
#include "core/archive/library_reader.h"
#include "core/archive/rar_headers.h"
#include "core/archive/zip_directory.h"
#include "core/base/paths.h"
#include "core/base/unicode.h"
#include "core/base/unique_fd.h"

namespace nv {

namespace {

using Walk = std::expected<void, ArchiveError>;

std::unexpected<ArchiveError> failure(ArchiveErrorKind kind) { return std::unexpected(ArchiveError::of(kind)); }

// The returned sink keeps a reference to `state` and must not outlive it; list_archive_members()
// holds the state on its stack for the whole walk.
MemberSink sink_of(ListingState& state) {
  return [&state](std::string_view path, bool folder, std::uint64_t size, std::int64_t mtime) {
    return add_archive_member(state, path, folder, size, mtime);
  };
}

Walk list_zip(int fd, std::uint64_t file_size, ListingState& state) {
  // The callback can answer the directory reader with no more than a bool, so the reason for
  // stopping is kept here: success at the member limit, or TimedOut.
  std::optional<Walk> end;
  auto read = read_zip_directory(fd, file_size, [&](const ZipEntry& e) {
    const std::int64_t mtime = dos_datetime_to_unix(e.dos_date, e.dos_time);
    const bool folder = e.is_folder();
    end = end_of_walk(add_archive_member(state, e.name, folder, e.size, mtime));
    return !end.has_value();
  });
  if (!read) return std::unexpected(read.error());
  return end.value_or(Walk{});
}

// 7z's FILETIME 0 arrives from the library as this Unix time.
constexpr std::int64_t kFiletimeZero = -11644473600;

Walk list_7z(int fd, ListingState& state) {
  LibraryReader reader(fd, ArchiveKind::SevenZip);
  if (!reader.ok()) return std::unexpected(ArchiveError::message(reader.error_text()));
  archive_entry* entry = nullptr;
  bool first = true;
  for (;;) {
    const int r = ::archive_read_next_header(reader.handle(), &entry);
    if (r == ARCHIVE_EOF) return {};
    if (r < ARCHIVE_WARN) {
      // Headers that need a password fail before the first entry arrives; a failure after that is
      // reported with the library's own text even if some entries are encrypted.
      if (reader.needs_password() && first) return failure(ArchiveErrorKind::Unsupported);
      return std::unexpected(ArchiveError::message(reader.error_text()));
    }
    // The header database is read with the first entry.
    if (first && state.deadline.passed()) return failure(ArchiveErrorKind::TimedOut);
    first = false;
    const bool folder = ::archive_entry_filetype(entry) == AE_IFDIR;
    std::int64_t mtime = kMissingMemberTime;
    // Seconds and nanoseconds must both match for the time to count as missing: 1601-01-01
    // 00:00:00 exactly is dropped, half a second later is kept.
    if (::archive_entry_mtime_is_set(entry) &&
        !(::archive_entry_mtime(entry) == kFiletimeZero && ::archive_entry_mtime_nsec(entry) == 0))
      mtime = ::archive_entry_mtime(entry);
    // The library's size is signed; a negative one cast directly would become a huge unsigned
    // number, so it counts as 0.
    const auto size = static_cast<std::uint64_t>(std::max<la_int64_t>(0, ::archive_entry_size(entry)));
    if (auto end = end_of_walk(add_archive_member(state, LibraryReader::entry_path(entry), folder, size, mtime)))
      return *end;
  }
}

// The link test comes first, so a hard link is listed whatever file type its entry reports.
// Devices, FIFOs and sockets are left out.
bool listed_tar_type(archive_entry* entry) {
  if (::archive_entry_hardlink(entry) != nullptr) return true;
  const auto type = ::archive_entry_filetype(entry);
  return type == AE_IFREG || type == AE_IFLNK || type == AE_IFDIR;
}

Walk list_gz(int fd, std::uint64_t file_size, std::string_view file_name, ListingState& state) {
  auto header = read_gz_header(fd, file_size);
  if (!header) return std::unexpected(header.error());
  const std::int64_t mtime = header->mtime == 0 ? kMissingMemberTime : static_cast<std::int64_t>(header->mtime);
  if (auto end = end_of_walk(add_archive_member(state, gz_member_path(*header, file_name), false, header->isize,
                                                mtime)))
    return *end;
  return {};
}

// Reads past the current entry's data in the decoder's blocks (64 KiB),
// testing the deadline before each: a member of gigabytes of zeros packs
// into little, and skipping it means decompressing all of it.
Walk skip_entry_data(LibraryReader& reader, const Deadline& deadline) {
  const void* block = nullptr;
  std::size_t size = 0;
  la_int64_t offset = 0;
  for (;;) {
    if (deadline.passed()) return failure(ArchiveErrorKind::TimedOut);
    const int r = ::archive_read_data_block(reader.handle(), &block, &size, &offset);
    // EOF here means the end of this entry's data, not of the archive; the caller goes on to the
    // next header.
    if (r == ARCHIVE_EOF) return {};
    if (r < ARCHIVE_WARN) return std::unexpected(ArchiveError::message(reader.error_text()));
  }
}

}  // namespace

Walk list_tar_members(int fd, bool gzipped, std::optional<std::uint64_t> file_size, ListingState& state) {
  LibraryReader reader(fd, gzipped ? ArchiveKind::TarGz : ArchiveKind::Tar);
  if (!reader.ok()) return std::unexpected(ArchiveError::message(reader.error_text()));
  archive_entry* entry = nullptr;
  for (;;) {
    // Tested for each entry, since add_archive_member() reads the clock just every 256th call and
    // does not see entries of unlisted types.
    if (state.deadline.passed()) return failure(ArchiveErrorKind::TimedOut);
    const int r = ::archive_read_next_header(reader.handle(), &entry);
    if (r == ARCHIVE_EOF) return {};
    if (r < ARCHIVE_WARN) return std::unexpected(ArchiveError::message(reader.error_text()));
    const auto size = static_cast<std::uint64_t>(std::max<la_int64_t>(0, ::archive_entry_size(entry)));
    // Header positions count bytes of the tar stream, which compare with the size on disk when
    // nothing is compressed; tar.gz passes no size.
    if (file_size) {
      // The data follows at least one 512-byte header block.
      const auto header_at = static_cast<std::uint64_t>(std::max<la_int64_t>(0, ::archive_read_header_position(reader.handle())));
      // A 1000-byte member whose header starts at 0 has data from 512 to 1512, so a file of 1400
      // bytes is reported as truncated before the member is added.
      const std::uint64_t data_at = header_at + 512;
      // Caps the sum at the largest value instead of letting it wrap to a small one that would
      // pass the test below.
      const std::uint64_t data_end = size > std::numeric_limits<std::uint64_t>::max() - data_at
                                         ? std::numeric_limits<std::uint64_t>::max()
                                         : data_at + size;
      if (data_end > *file_size) return std::unexpected(ArchiveError::message("truncated"));
    }
    if (listed_tar_type(entry)) {
      const bool folder = ::archive_entry_filetype(entry) == AE_IFDIR;
      const std::int64_t mtime =
          ::archive_entry_mtime_is_set(entry) ? ::archive_entry_mtime(entry) : kMissingMemberTime;
      if (auto end = end_of_walk(add_archive_member(state, LibraryReader::entry_path(entry), folder, size, mtime)))
        return *end;
    }
    // A plain tar's data is skipped by seeking; a tar.gz's only by decoding.
    if (gzipped) {
      if (auto skipped = skip_entry_data(reader, state.deadline); !skipped) return skipped;
    }
  }
}

ArchiveResult list_archive_members(const std::string& path, const ArchiveLimits& limits,
                                   std::function<Deadline::Clock::time_point()> now) {
  const std::string name = lossy_utf8(last_path_component(path));
  const ArchiveKind kind = archive_kind_of(name);
  if (kind == ArchiveKind::None) return failure(ArchiveErrorKind::NotArchive);

  // O_NONBLOCK: a FIFO that merely carries a compressed-file name must not
  // hold the listing thread until some writer appears.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return std::unexpected(ArchiveError::from_io(IoError::from_errno(errno, path)));
  // Inspects the open descriptor rather than the path, so type and size belong to the file being
  // read even if the path is replaced meanwhile.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(ArchiveError::from_io(IoError::from_errno(errno, path)));
  if (!S_ISREG(st.st_mode)) return std::unexpected(ArchiveError::message(kNotRegularFile));
  const auto file_size = static_cast<std::uint64_t>(st.st_size);

  Deadline deadline{{}, std::move(now)};
  // `now` has been moved into the deadline, so the start time must come from deadline.now. The
  // default limits put the deadline 10 seconds later.
  deadline.at = (deadline.now ? deadline.now() : Deadline::Clock::now()) + limits.time_budget;
  ListingState state(std::move(deadline), limits.max_members);

  Walk walk;
  switch (kind) {
    case ArchiveKind::Zip:
      walk = list_zip(fd.get(), file_size, state);
      break;
    case ArchiveKind::SevenZip:
      walk = list_7z(fd.get(), state);
      break;
    case ArchiveKind::Tar:
      walk = list_tar_members(fd.get(), /*gzipped=*/false, file_size, state);
      break;
    case ArchiveKind::TarGz:
      // Compares the compressed size on disk, before any decoding; a file of exactly the limit is
      // still read.
      if (file_size > limits.max_tar_gz_bytes) return failure(ArchiveErrorKind::TooLarge);
      walk = list_tar_members(fd.get(), /*gzipped=*/true, std::nullopt, state);
      break;
    case ArchiveKind::Gz:
      walk = list_gz(fd.get(), file_size, name, state);
      break;
    case ArchiveKind::Rar:
      walk = list_rar_members(fd.get(), state.deadline, sink_of(state));
      break;
    case ArchiveKind::None:
      break;
  }
  // A walk stopped at the member limit is a success and returns its list with `truncated` set;
  // after an error the members gathered so far are dropped.
  if (!walk) return std::unexpected(walk.error());
  return std::move(state.listing);
}

}  // namespace nv
