/*
 * Reads the fixed header and the optional fields in their stored order, then jumps to the last
 * four bytes of the file for the size. gz_member_path() then picks the member's name from that
 * result or from the file's own name.
 */
#include "core/archive/gz_header.h"

#include "core/archive/file_reader.h"
#include "core/base/unicode.h"

namespace nv {

namespace {

constexpr std::size_t kMaxStoredName = 4096;

std::unexpected<ArchiveError> io_error(IoError e) { return std::unexpected(ArchiveError::from_io(std::move(e))); }

}  // namespace

std::expected<GzHeader, ArchiveError> read_gz_header(int fd, std::uint64_t file_size) {
  FileReader in(fd);
  unsigned char head[10];
  if (auto r = in.read_exact(head, sizeof head); !r) return io_error(r.error());
  if (head[0] != 0x1F || head[1] != 0x8B || head[2] != 0x08) return std::unexpected(ArchiveError::message("not gzip"));
  const unsigned char flags = head[3];
  GzHeader out;
  out.mtime = load_le32(head + 4);
  // This field comes before the name, so it must be skipped for the name to be found, though
  // nothing in it is used.
  if (flags & 0x04) {  // FEXTRA
    unsigned char len[2];
    if (auto r = in.read_exact(len, 2); !r) return io_error(r.error());
    if (auto r = in.skip(load_le16(len)); !r) return io_error(r.error());
  }
  if (flags & 0x08) {  // FNAME, zero-terminated ISO-8859-1
    std::string raw;
    for (;;) {
      unsigned char c;
      if (auto r = in.read_exact(&c, 1); !r) return io_error(r.error());
      if (c == 0) break;
      // Tested after the terminator, so a name of exactly 4096 bytes passes and one more byte
      // fails.
      if (raw.size() == kMaxStoredName) return std::unexpected(ArchiveError::message("name too long"));
      raw.push_back(static_cast<char>(c));
    }
    std::string name;
    // Each byte is its own code point, so E9 becomes C3 A9; unsigned char keeps bytes from 80 up
    // from turning negative.
    for (unsigned char c : raw) append_utf8(name, c);
    out.stored_name = std::move(name);
  }
  // The 10-byte header and the 8-byte trailer alone make 18 bytes.
  if (file_size <= 17) return std::unexpected(ArchiveError::message("truncated"));
  if (auto r = in.seek(file_size - 4); !r) return io_error(r.error());
  unsigned char trailer[4];
  if (auto r = in.read_exact(trailer, 4); !r) return io_error(r.error());
  out.isize = load_le32(trailer);
  return out;
}

std::string gz_member_path(const GzHeader& header, std::string_view file_name) {
  // A stored name such as ".." has no usable part and falls through to the file's own name.
  if (header.stored_name)
    if (auto name = member_file_name(*header.stored_name)) return *name;
  return gz_member_name(file_name);
}

}  // namespace nv
