/*
 * Reads a zip file's central directory and hands its entries to a visitor one at a time, and finds
 * where a chosen entry's data begins. read_zip_directory() gets the directory's place from
 * find_directory(), which searches the file's tail, and works out how far bytes in front of the
 * zip have shifted the recorded offsets. For each entry the 32-bit fields are taken first,
 * apply_zip64_extra() replaces those that overflowed, and decode_name() yields the UTF-8 name.
 * zip_data_offset() expects such an entry, its offset already shifted.
 */
#include "core/archive/zip_directory.h"

#include <errno.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "core/archive/file_reader.h"
#include "core/base/unicode.h"

namespace nv {

namespace {

constexpr std::uint32_t kCentralSignature = 0x02014B50;      // PK 1 2
constexpr std::uint32_t kLocalSignature = 0x04034B50;        // PK 3 4
constexpr std::uint32_t kEndSignature = 0x06054B50;          // PK 5 6
constexpr std::uint32_t kZip64EndSignature = 0x06064B50;     // PK 6 6
constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50; // PK 6 7
constexpr std::size_t kEndBytes = 22;
constexpr std::size_t kCentralBytes = 46;
constexpr std::size_t kLocalBytes = 30;

// Code points for bytes 0x80 to 0xFF, indexed by the byte less 0x80: 0x82 takes entry 2, 0x00E9.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

std::unexpected<ArchiveError> bad(const char* text) { return std::unexpected(ArchiveError::message(text)); }
std::unexpected<ArchiveError> io_error(IoError e) { return std::unexpected(ArchiveError::from_io(std::move(e))); }

// Reads exactly n bytes at `offset`.
std::expected<void, ArchiveError> read_at(int fd, std::uint64_t offset, unsigned char* dst, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    // pread() leaves the descriptor's own offset alone and may return fewer bytes than asked, so
    // the loop goes on from `done`. A return of 0 means the file ended first.
    const ssize_t got = ::pread(fd, dst + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return io_error(IoError::from_errno(errno));
    }
    if (got == 0) return io_error(IoError::unexpected_eof());
    done += static_cast<std::size_t>(got);
  }
  return {};
}

// Where the central directory lies, from the end records.
struct Directory {
  std::uint64_t offset = 0;  // as recorded
  std::uint64_t size = 0;
  std::uint64_t end_record = 0;  // where the end record (or the zip64 one) starts
};

std::expected<Directory, ArchiveError> find_directory(int fd, std::uint64_t file_size) {
  if (file_size < kEndBytes) return bad("not a zip file");
  // The end record's comment length is a 16-bit field, so the record starts within the last 22 +
  // 65535 = 65557 bytes.
  const std::size_t tail_size = static_cast<std::size_t>(std::min<std::uint64_t>(file_size, kEndBytes + 0xFFFF));
  const std::uint64_t tail_at = file_size - tail_size;
  std::vector<unsigned char> tail(tail_size);
  if (auto r = read_at(fd, tail_at, tail.data(), tail.size()); !r) return std::unexpected(r.error());

  // The last end record whose comment reaches exactly to the end of the file;
  // failing that, the last one whose comment fits in it.
  std::optional<std::size_t> found;
  // Backward from the last place where a record fits. The signature can also occur by chance in a
  // comment, hence the test that the comment ends with the file. The first fallback met is the
  // latest in the file, and it is not replaced.
  for (std::size_t i = tail_size - kEndBytes + 1; i-- > 0;) {
    if (load_le32(&tail[i]) != kEndSignature) continue;
    const std::size_t end = i + kEndBytes + load_le16(&tail[i + 20]);
    if (end == tail_size) {
      found = i;
      break;
    }
    if (end < tail_size && !found) found = i;
  }
  if (!found) return bad("not a zip file");
  const unsigned char* end = &tail[*found];
  Directory dir{load_le32(end + 16), load_le32(end + 12), tail_at + *found};

  // A zip64 locator just before the end record points at the zip64 end
  // record, whose sizes and offset replace the 32-bit ones.
  if (dir.end_record >= 20) {
    unsigned char locator[20];
    if (auto r = read_at(fd, dir.end_record - 20, locator, sizeof locator); !r) return std::unexpected(r.error());
    if (load_le32(locator) == kZip64LocatorSignature) {
      const std::uint64_t at = load_le64(locator + 8);
      unsigned char record[56];
      // `at` is compared first so that the subtraction cannot wrap.
      if (at > file_size || file_size - at < sizeof record) return bad("bad central directory");
      if (auto r = read_at(fd, at, record, sizeof record); !r) return std::unexpected(r.error());
      if (load_le32(record) != kZip64EndSignature) return bad("bad central directory");
      dir.size = load_le64(record + 40);
      dir.offset = load_le64(record + 48);
      dir.end_record = at;
    }
  }
  // read_zip_directory() subtracts the size from the end record's offset and relies on this.
  if (dir.size > dir.end_record) return bad("bad central directory");
  return dir;
}

// Overrides the 32-bit fields that say 0xFFFFFFFF with the zip64 extra
// field's values, in the order the format gives them.
void apply_zip64_extra(std::span<const unsigned char> extra, std::uint32_t size32, std::uint32_t csize32,
                       std::uint32_t offset32, ZipEntry& e) {
  std::size_t pos = 0;
  while (extra.size() - pos >= 4) {
    const std::uint16_t id = load_le16(&extra[pos]);
    const std::uint16_t len = load_le16(&extra[pos + 2]);
    pos += 4;
    if (len > extra.size() - pos) return;
    if (id == 0x0001) {
      std::size_t at = pos;
      const std::size_t end = pos + len;
      auto next = [&](std::uint64_t& field) {
        if (end - at < 8) return false;
        field = load_le64(&extra[at]);
        at += 8;
        return true;
      };
      // The record holds values just for the fields that overflowed, so a value's place depends on
      // those before it: with size32 = 100, csize32 = 80 and offset32 = 0xFFFFFFFF, the first 8
      // bytes are the offset. A record that ends early leaves the remaining fields at their 32-bit
      // values.
      if (size32 == 0xFFFFFFFF && !next(e.size)) return;
      if (csize32 == 0xFFFFFFFF && !next(e.compressed_size)) return;
      if (offset32 == 0xFFFFFFFF) next(e.local_header_offset);
      return;
    }
    pos += len;
  }
}

// The Info-ZIP Unicode path field (0x7075, version 1) when its checksum
// matches the stored name.
std::optional<std::string_view> unicode_path_extra(std::span<const unsigned char> extra, std::string_view raw) {
  std::size_t pos = 0;
  while (extra.size() - pos >= 4) {
    const std::uint16_t id = load_le16(&extra[pos]);
    const std::uint16_t len = load_le16(&extra[pos + 2]);
    pos += 4;
    if (len > extra.size() - pos) return std::nullopt;
    if (id == 0x7075 && len >= 5 && extra[pos] == 1) {
      const auto crc = static_cast<std::uint32_t>(
          ::crc32(0, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size())));
      // A program that renames the entry without knowing this field leaves an old checksum behind;
      // the stored name then counts.
      if (crc != load_le32(&extra[pos + 1])) return std::nullopt;
      return std::string_view(reinterpret_cast<const char*>(&extra[pos + 5]), len - 5u);
    }
    pos += len;
  }
  return std::nullopt;
}

// Tries the sources from the most explicit to the least: the UTF-8 flag, the Unicode path field,
// then the bytes themselves. Bytes that happen to be valid UTF-8 are taken as such, which covers
// ASCII; the rest are read as code page 437, where a byte of any value has a character.
std::string decode_name(std::uint16_t flags, std::string_view raw, std::span<const unsigned char> extra) {
  if (flags & 0x0800) return lossy_utf8(raw);
  if (auto unicode = unicode_path_extra(extra, raw)) return lossy_utf8(*unicode);
  if (is_valid_utf8(raw)) return std::string(raw);
  return cp437_to_utf8(raw);
}

}  // namespace

std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    // Where char is signed, bytes above 0x7F are negative and would pass for ASCII in the test
    // below.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80)
      out.push_back(ch);
    else
      append_utf8(out, kCp437High[c - 0x80]);
  }
  return out;
}

std::expected<void, ArchiveError> read_zip_directory(int fd, std::uint64_t file_size,
                                                     const std::function<bool(const ZipEntry&)>& visit) {
  auto dir = find_directory(fd, file_size);
  if (!dir) return std::unexpected(dir.error());

  // Bytes before the zip (a self-extracting program) shift every recorded
  // offset by the same amount: the directory then ends where the end record
  // starts instead of where its offset says.
  std::uint64_t shift = 0;
  std::uint64_t start = dir->offset;
  // For an offset of 1000, a size of 200 and an end record at 1700 the directory really starts at
  // 1500, and the shift is 500. min() keeps the shift at 0 instead of wrapping when the recorded
  // offset lies beyond the real start.
  if (dir->offset > dir->end_record || dir->end_record - dir->offset != dir->size) {
    shift = dir->end_record - dir->size - std::min(dir->offset, dir->end_record - dir->size);
    start = dir->end_record - dir->size;
  }
  const std::uint64_t stop = start + dir->size;

  FileReader in(fd);
  if (auto r = in.seek(start); !r) return io_error(r.error());
  std::vector<unsigned char> variable;
  unsigned char fixed[kCentralBytes];
  ZipEntry e;
  // The directory's size bounds the walk; the entry count in the end record is not consulted.
  while (in.position() < stop) {
    if (stop - in.position() < kCentralBytes) return bad("bad central directory");
    if (auto r = in.read_exact(fixed, kCentralBytes); !r) return io_error(r.error());
    if (load_le32(fixed) != kCentralSignature) {
      // A digital signature record (PK 5 5) may close the directory.
      if (load_le32(fixed) == 0x05054B50) break;
      return bad("bad central directory");
    }
    const std::size_t name_len = load_le16(fixed + 28);
    const std::size_t extra_len = load_le16(fixed + 30);
    const std::size_t comment_len = load_le16(fixed + 32);
    const std::size_t rest = name_len + extra_len + comment_len;
    if (stop - in.position() < rest) return bad("bad central directory");
    variable.resize(rest);
    if (auto r = in.read_exact(variable.data(), rest); !r) return io_error(r.error());

    e.flags = load_le16(fixed + 8);
    e.method = load_le16(fixed + 10);
    e.dos_time = load_le16(fixed + 12);
    e.dos_date = load_le16(fixed + 14);
    e.crc = load_le32(fixed + 16);
    const std::uint32_t csize32 = load_le32(fixed + 20);
    const std::uint32_t size32 = load_le32(fixed + 24);
    const std::uint32_t offset32 = load_le32(fixed + 42);
    e.compressed_size = csize32;
    e.size = size32;
    e.local_header_offset = offset32;
    const std::span<const unsigned char> extra(variable.data() + name_len, extra_len);
    apply_zip64_extra(extra, size32, csize32, offset32, e);
    // Added after the zip64 values, which replace the offset and would discard an earlier shift.
    e.local_header_offset += shift;
    // The view points into `variable`, which the next entry overwrites, so a visitor has to copy
    // what it keeps.
    e.raw_name = std::string_view(reinterpret_cast<const char*>(variable.data()), name_len);
    e.name = decode_name(e.flags, e.raw_name, extra);
    // A visitor that returns false ends the walk, which still counts as success.
    if (!visit(e)) break;
  }
  return {};
}

// The local header has its own name and extra lengths, and the extra length can differ from the
// central one, so the data's place cannot be worked out from the entry alone. A header at 1000
// with a name of 8 bytes and an extra field of 20 puts the data at 1058.
std::expected<std::uint64_t, ArchiveError> zip_data_offset(int fd, const ZipEntry& entry) {
  unsigned char local[kLocalBytes];
  if (auto r = read_at(fd, entry.local_header_offset, local, sizeof local); !r) return std::unexpected(r.error());
  if (load_le32(local) != kLocalSignature) return bad("bad local header");
  return entry.local_header_offset + kLocalBytes + load_le16(local + 26) + load_le16(local + 28);
}

}  // namespace nv
