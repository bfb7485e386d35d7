#pragma once
// The central directory of a zip file, read record by record: what listing a
// zip needs (names, sizes, DOS times, the encrypted flag) and where each
// member's data starts, without touching the data. Zip64 counts, sizes and
// offsets are followed, and bytes put before the zip (self-extracting files)
// are allowed for.
//
// Names: marked UTF-8 (flag bit 11) as UTF-8; otherwise the Info-ZIP Unicode
// path field when its checksum matches the stored name; otherwise the bytes
// when they are valid UTF-8 (many tools write UTF-8 without the mark), and
// code page 437, the zip format's own, for the rest.
//
// Callable from any thread; the caller owns the descriptor.

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "core/archive/archive_member.h"

namespace nv {

struct ZipEntry {
  std::string name;          // decoded as above
  std::string_view raw_name; // as stored; valid during the visit only
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t dos_time = 0;
  std::uint16_t dos_date = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;
  std::uint64_t local_header_offset = 0;  // from the start of the file

  bool encrypted() const { return (flags & 0x0001) != 0; }
  bool is_folder() const { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }
};

// Visits the central-directory entries of the zip file open at `fd` of
// `file_size` bytes in stored order, until `visit` answers false. Errors:
// Message "not a zip file" (no end record), "bad central directory" (a
// record that does not fit its directory or the file); Io for failed reads.
std::expected<void, ArchiveError> read_zip_directory(int fd, std::uint64_t file_size,
                                                     const std::function<bool(const ZipEntry&)>& visit);

// Where the data of `entry` starts: after its local header, which is checked.
// Errors: Message "bad local header"; Io for failed reads.
std::expected<std::uint64_t, ArchiveError> zip_data_offset(int fd, const ZipEntry& entry);

// Code page 437 bytes as UTF-8 (bytes below 0x80 are ASCII).
std::string cp437_to_utf8(std::string_view bytes);

}  // namespace nv
