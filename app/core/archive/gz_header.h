#pragma once
// The header and trailer of a single-file gz: the stored name, the time and
// the uncompressed size (ISIZE), read field by field without decompressing.
//
// Callable from any thread; the caller owns the descriptor.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "core/archive/archive_member.h"

namespace nv {

struct GzHeader {
  std::optional<std::string> stored_name;  // FNAME as UTF-8 (bytes read as ISO-8859-1)
  std::uint32_t mtime = 0;                 // Unix seconds; 0 = none stored
  std::uint32_t isize = 0;                 // uncompressed size modulo 2^32
};

// Reads the gzip file open at `fd` (from offset 0) of `file_size` bytes.
// Errors: Message "not gzip" (no 1F 8B 08 start), "name too long" (FNAME past
// 4096 bytes), "truncated" (17 bytes or less); Io for a failed read or seek,
// the header's end included.
std::expected<GzHeader, ArchiveError> read_gz_header(int fd, std::uint64_t file_size);

// The member path of a gz file: the stored name's last component, or when
// there is none, gz_member_name() of the compressed file's own name.
std::string gz_member_path(const GzHeader& header, std::string_view file_name);

}  // namespace nv
