/*
 * Lists the members of a RAR file by stepping from block header to block header.
 * list_rar_members() reads the signature and passes the same FileReader, now at the first block,
 * to walk_rar4() or walk_rar5(). Each walker reads a header whole, parses it in memory, offers
 * file entries to the sink and skips the packed data, so the reader's position must be right after
 * the header when the skip starts. A walk ends at the end block, at an error, when the deadline
 * passes or when end_of_walk() turns the sink's answer into a result.
 */
#include "core/archive/rar_headers.h"

#include <zlib.h>

#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "core/archive/dos_time.h"
#include "core/archive/file_reader.h"
#include "core/base/unicode.h"

namespace nv {

namespace {

using Bytes = std::span<const unsigned char>;

constexpr unsigned char kRarSignature[] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07};
constexpr std::uint64_t kMaxRar5HeaderBytes = 2097152;  // 2 MiB
// Largest distance that a signed 64-bit file offset can express; larger data sizes are refused
// before skip().
constexpr std::uint64_t kMaxSkip = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

std::unexpected<ArchiveError> message(const char* text) { return std::unexpected(ArchiveError::message(text)); }
std::unexpected<ArchiveError> io_error(IoError e) { return std::unexpected(ArchiveError::from_io(std::move(e))); }

// Continues a running CRC, so two nested calls give the checksum of both ranges joined, without
// copying them together.
std::uint32_t crc32_of(std::uint32_t crc, Bytes bytes) {
  // zlib takes at most 4 GiB at once; headers are far smaller.
  return static_cast<std::uint32_t>(::crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

std::string_view as_text(Bytes b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// ---- RAR 5 ----------------------------------------------------------------

// The file-time extra record (type 3) of a RAR 5 file header: its
// modification time, or missing. A malformed area only loses the time.
std::int64_t rar5_extra_time(Bytes area) {
  std::size_t pos = 0;
  while (pos < area.size()) {
    auto size = read_rar_vint(area, pos);
    if (!size || *size > area.size() - pos) return kMissingMemberTime;
    const std::size_t record_end = pos + static_cast<std::size_t>(*size);
    // The record's view starts at the area's first byte, so `pos` stays valid in it, and ends with
    // the record, so no number can be read from the next one.
    const Bytes record = area.subspan(0, record_end);
    auto type = read_rar_vint(record, pos);
    if (!type) return kMissingMemberTime;
    if (*type == 3) {
      auto flags = read_rar_vint(record, pos);
      if (!flags || (*flags & 0x0002) == 0) return kMissingMemberTime;
      if (*flags & 0x0001) {
        if (record_end - pos < 4) return kMissingMemberTime;
        return load_le32(record.data() + pos);
      }
      if (record_end - pos < 8) return kMissingMemberTime;
      return filetime_to_unix(load_le64(record.data() + pos));
    }
    pos = record_end;
  }
  return kMissingMemberTime;
}

// Reads the fields of a RAR 5 file header from `pos` (after the block's
// type, flags and sizes) and hands the member to the sink.
std::expected<std::optional<MemberSinkAnswer>, ArchiveError> rar5_file(Bytes header, std::size_t pos,
                                                                       std::uint64_t block_flags,
                                                                       std::uint64_t extra_size,
                                                                       const MemberSink& sink) {
  // Reads the next number and moves `pos`. The fields have no tags, so each must be read in order
  // even where its value is dropped, as with the attributes, compression and host.
  auto field = [&]() -> std::expected<std::uint64_t, ArchiveError> {
    auto v = read_rar_vint(header, pos);
    if (!v) return message(v.error());
    return *v;
  };
  auto file_flags = field();
  if (!file_flags) return std::unexpected(file_flags.error());
  auto unpacked = field();
  if (!unpacked) return std::unexpected(unpacked.error());
  if (auto attributes = field(); !attributes) return std::unexpected(attributes.error());
  std::int64_t mtime = kMissingMemberTime;
  const bool has_time = (*file_flags & 0x0002) != 0;
  if (has_time) {
    if (header.size() - pos < 4) return message("bad header");
    mtime = load_le32(header.data() + pos);
    pos += 4;
  }
  if (*file_flags & 0x0004) {
    if (header.size() - pos < 4) return message("bad header");
    pos += 4;
  }
  if (auto compression = field(); !compression) return std::unexpected(compression.error());
  if (auto host = field(); !host) return std::unexpected(host.error());
  auto name_length = field();
  if (!name_length) return std::unexpected(name_length.error());
  if (*name_length > header.size() - pos) return message("bad header");
  const std::string name = lossy_utf8(as_text(header.subspan(pos, static_cast<std::size_t>(*name_length))));

  // The extra area closes the header: with 60 header bytes and an extra size of 12 it starts at
  // 48. It is consulted when the fixed time field is absent, and a size beyond the header just
  // leaves the time missing.
  if (!has_time && extra_size != 0 && extra_size <= header.size())
    mtime = rar5_extra_time(header.subspan(header.size() - static_cast<std::size_t>(extra_size)));
  // An empty answer makes walk_rar5() go on without asking the sink, so the later parts of a split
  // member are not listed as members of their own.
  if (block_flags & 0x0008) return std::nullopt;  // continued from an earlier volume
  const bool folder = (*file_flags & 0x0001) != 0;
  const std::uint64_t size = (*file_flags & 0x0008) ? 0 : *unpacked;
  return sink(name, folder, size, mtime);
}

std::expected<void, ArchiveError> walk_rar5(FileReader& in, const Deadline& deadline, const MemberSink& sink) {
  std::vector<unsigned char> header;
  for (;;) {
    if (deadline.passed()) return std::unexpected(ArchiveError::of(ArchiveErrorKind::TimedOut));
    unsigned char crc_bytes[4];
    if (!in.read_exact(crc_bytes, 4)) return message("truncated");
    unsigned char size_bytes[3];
    std::uint64_t size = 0;
    std::size_t size_len = 0;
    for (;;) {
      // Three bytes of 7 bits give at most 2097151, which bounds the allocation below. The bytes
      // 0x85 0x01 mean 5 + 1 * 128 = 133. They are kept because the CRC covers them.
      if (size_len == 3) return message("bad header size");
      auto r = in.read_exact(&size_bytes[size_len], 1);
      if (!r) {
        if (r.error().kind() == IoErrorKind::unexpected_eof) return message("truncated");
        return io_error(r.error());
      }
      size |= static_cast<std::uint64_t>(size_bytes[size_len] & 0x7F) << (7 * size_len);
      if ((size_bytes[size_len++] & 0x80) == 0) break;
    }
    if (size == 0 || size > kMaxRar5HeaderBytes) return message("bad header size");
    header.resize(static_cast<std::size_t>(size));
    if (auto r = in.read_exact(header.data(), header.size()); !r) return io_error(r.error());
    const std::uint32_t crc = crc32_of(crc32_of(0, Bytes(size_bytes, size_len)), header);
    if (crc != load_le32(crc_bytes)) return message("header checksum");

    std::size_t pos = 0;
    std::uint64_t values[4] = {};  // type, flags, extra area size, data size
    for (int i = 0; i < 4; ++i) {
      // Areas whose flag is clear have no size field; their value stays 0, and later fields move
      // up.
      if (i == 2 && (values[1] & 0x0001) == 0) continue;
      if (i == 3 && (values[1] & 0x0002) == 0) continue;
      auto v = read_rar_vint(header, pos);
      if (!v) return message(v.error());
      values[i] = *v;
    }
    const auto [type, flags, extra_size, data_size] = values;
    if (type == 4) return std::unexpected(ArchiveError::of(ArchiveErrorKind::Unsupported));
    if (type == 5) return {};
    if (type == 2) {
      auto answer = rar5_file(header, pos, flags, extra_size, sink);
      if (!answer) return std::unexpected(answer.error());
      if (*answer)
        if (auto end = end_of_walk(**answer)) return *end;
    }
    if (data_size > kMaxSkip) return message("bad data size");
    if (auto r = in.skip(data_size); !r) return io_error(r.error());
  }
}

// ---- RAR 4 ----------------------------------------------------------------

std::string rar4_name(std::uint16_t head_flags, Bytes field) {
  // The flag marks a field that may hold two names. Without a zero byte the whole field is UTF-8;
  // with the zero at its very end the plain name is all there is; otherwise the encoded part is
  // decoded.
  if (head_flags & 0x0200) {
    const void* zero = std::memchr(field.data(), 0, field.size());
    if (zero == nullptr) return lossy_utf8(as_text(field));
    const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - field.data());
    if (at + 1 == field.size()) return lossy_utf8(as_text(field.first(at)));
    return decode_rar_unicode_name(field);
  }
  if (is_valid_utf8(as_text(field))) return std::string(as_text(field));
  std::string out;
  out.reserve(field.size() * 2);
  for (unsigned char c : field) append_utf8(out, c);  // ISO-8859-1: byte = code point
  return out;
}

std::expected<void, ArchiveError> walk_rar4(FileReader& in, const Deadline& deadline, const MemberSink& sink) {
  std::vector<unsigned char> rest;
  for (;;) {
    if (deadline.passed()) return std::unexpected(ArchiveError::of(ArchiveErrorKind::TimedOut));
    unsigned char base[7];
    if (!in.read_exact(base, 7)) return message("truncated");
    const std::uint16_t head_crc = load_le16(base);
    const unsigned char head_type = base[2];
    const std::uint16_t head_flags = load_le16(base + 3);
    const std::uint16_t head_size = load_le16(base + 5);
    if (head_size < 7) return message("bad header size");
    rest.resize(head_size - 7u);
    if (auto r = in.read_exact(rest.data(), rest.size()); !r) return io_error(r.error());
    // The checksum starts at the type byte, leaving out the two CRC bytes. RAR 4 stores the low 16
    // bits of the result.
    const std::uint32_t crc = crc32_of(crc32_of(0, Bytes(base + 2, 5)), rest);
    const std::uint32_t add_size = (head_flags & 0x8000) && head_size >= 11 ? load_le32(rest.data()) : 0;

    std::uint64_t skip = add_size;
    if (head_type == 0x73) {
      if (head_flags & 0x0080) return std::unexpected(ArchiveError::of(ArchiveErrorKind::Unsupported));
    } else if (head_type == 0x7B) {
      return {};
    } else if (head_type == 0x74) {
      if ((crc & 0xFFFF) != head_crc) return message("header checksum");
      // 7 base bytes plus the 25 fixed ones, so the loads at `f` below stay inside `rest`.
      if (head_size < 32) return message("short file header");
      const unsigned char* f = rest.data();
      std::uint64_t packed = load_le32(f);
      std::uint64_t unpacked = load_le32(f + 4);
      const std::uint32_t ftime = load_le32(f + 13);
      const std::uint16_t name_size = load_le16(f + 19);
      std::size_t name_at = 25;
      // Large files carry the high halves of both sizes between the fixed fields and the name,
      // which then starts 8 bytes later. A high half of 1 over a low half of 0 is 4294967296.
      if (head_flags & 0x0100) {
        if (head_size < 40) return message("bad header");
        packed |= static_cast<std::uint64_t>(load_le32(f + 25)) << 32;
        unpacked |= static_cast<std::uint64_t>(load_le32(f + 29)) << 32;
        name_at = 33;
      }
      if (name_at + name_size > rest.size()) return message("bad header");
      if ((head_flags & 0x0001) == 0) {
        const std::string name = rar4_name(head_flags, Bytes(rest).subspan(name_at, name_size));
        // All three bits set mean a folder; any one of them alone does not, hence the comparison
        // with the full mask.
        const bool folder = (head_flags & 0x00E0) == 0x00E0;
        const std::int64_t mtime = dos_datetime_to_unix(static_cast<std::uint16_t>(ftime >> 16),
                                                        static_cast<std::uint16_t>(ftime & 0xFFFF));
        if (auto end = end_of_walk(sink(name, folder, unpacked, mtime))) return *end;
      }
      if (packed > kMaxSkip) return message("bad data size");
      // The low half equals `add_size`, read from the same bytes; this adds the high half. Members
      // continued from an earlier volume come here too, since their data still has to be skipped.
      skip = packed;
    }
    if (auto r = in.skip(skip); !r) return io_error(r.error());
  }
}

void append_utf16(std::string& out, const std::vector<char16_t>& units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The length is tested before the next
    // unit is read, so a high surrogate at the end counts as a lone one.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      append_utf8(out, u);  // a lone surrogate becomes U+FFFD there
    }
  }
}

}  // namespace

// Nine bytes fill bits 0 to 62 and the tenth has room for bit 63 alone. 0xAC 0x02 gives 44 + 2 *
// 128 = 300. After an error `pos` may have moved, and the callers here give up then.
std::expected<std::uint64_t, const char*> read_rar_vint(std::span<const unsigned char> bytes, std::size_t& pos) {
  std::uint64_t value = 0;
  for (int i = 0; i < 10; ++i) {
    if (pos >= bytes.size()) return std::unexpected("bad header");
    const unsigned char b = bytes[pos++];
    if (i == 9) {
      if (b & 0x80) return std::unexpected("bad number");
      return value | (static_cast<std::uint64_t>(b & 0x01) << 63);
    }
    value |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) return value;
  }
  return value;  // not reached: the tenth byte always returns
}

std::string decode_rar_unicode_name(std::span<const unsigned char> field) {
  const void* zero = std::memchr(field.data(), 0, field.size());
  if (zero == nullptr) return {};
  const auto plain_size = static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - field.data());
  const Bytes plain = field.first(plain_size);
  const Bytes enc = field.subspan(plain_size + 1);
  if (enc.size() < 2) return {};

  std::vector<char16_t> out;
  std::size_t at = 0;
  const unsigned high = enc[at++];
  unsigned flags = 0;
  int ops_left = 0;
  while (at < enc.size()) {
    if (ops_left == 0) {
      flags = enc[at++];
      ops_left = 4;
      if (at >= enc.size()) break;
    }
    // One flag byte serves four operations, two bits each from the top: 0x1B is the sequence 0, 1,
    // 2, 3.
    const unsigned op = (flags >> 6) & 3;
    flags = (flags << 2) & 0xFF;
    --ops_left;
    if (op == 0) {
      out.push_back(enc[at++]);
    } else if (op == 1) {
      out.push_back(static_cast<char16_t>(enc[at++] + high * 256));
    } else if (op == 2) {
      if (enc.size() - at < 2) break;
      out.push_back(static_cast<char16_t>(enc[at] | (enc[at + 1] << 8)));
      at += 2;
    } else {
      // Operation 3 copies a run from the plain name at the same position as the output. The
      // length is stored less 2: 0x03 copies 5 bytes as they are, 0x83 also 5 but shifted. With a
      // correction of 0xCF and a high byte of 0x04, plain 0x41 becomes 0x0410. Both loops stop at
      // the plain name's end.
      const unsigned length = enc[at++];
      if (length & 0x80) {
        if (at >= enc.size()) break;
        const unsigned correction = enc[at++];
        for (unsigned n = (length & 0x7F) + 2; n > 0 && out.size() < plain.size(); --n)
          out.push_back(static_cast<char16_t>(((plain[out.size()] + correction) & 0xFF) + high * 256));
      } else {
        for (unsigned n = length + 2; n > 0 && out.size() < plain.size(); --n) out.push_back(plain[out.size()]);
      }
    }
  }
  std::string text;
  append_utf16(text, out);
  return text;
}

std::expected<void, ArchiveError> list_rar_members(int fd, const Deadline& deadline, const MemberSink& sink) {
  FileReader in(fd);
  unsigned char signature[8];
  // Seven bytes first, because a RAR 4 signature ends there and an eighth would already belong to
  // the first block.
  if (auto r = in.read_exact(signature, 7); !r) return io_error(r.error());
  if (std::memcmp(signature, kRarSignature, 6) != 0) return message("not a RAR file");
  if (signature[6] == 0x00) return walk_rar4(in, deadline, sink);
  if (auto r = in.read_exact(signature + 7, 1); !r) return io_error(r.error());
  if (signature[6] == 0x01 && signature[7] == 0x00) return walk_rar5(in, deadline, sink);
  return message("not a RAR file");
}

}  // namespace nv
