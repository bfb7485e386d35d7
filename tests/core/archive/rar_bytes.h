#pragma once
// RAR 4 and RAR 5 files built byte by byte, with correct header checksums
// unless a test spoils them: enough of each format for the block walk.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>

namespace nv::testing {

inline std::string le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
inline std::string le32(std::uint32_t v) { return le16(static_cast<std::uint16_t>(v)) + le16(static_cast<std::uint16_t>(v >> 16)); }
inline std::string le64(std::uint64_t v) { return le32(static_cast<std::uint32_t>(v)) + le32(static_cast<std::uint32_t>(v >> 32)); }

inline std::uint32_t crc_of(const std::string& s) {
  return static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// ---- RAR 4 ----

inline const std::string kRar4Signature("Rar!\x1A\x07\x00", 7);

// One block: base header (CRC, type, flags, size), then `body`, then `data`.
inline std::string rar4_block(unsigned char type, std::uint16_t flags, const std::string& body,
                              const std::string& data = {}) {
  const auto size = static_cast<std::uint16_t>(7 + body.size());
  const std::string covered = std::string(1, static_cast<char>(type)) + le16(flags) + le16(size) + body;
  return le16(static_cast<std::uint16_t>(crc_of(covered) & 0xFFFF)) + covered + data;
}

inline std::string rar4_main(std::uint16_t flags = 0) { return rar4_block(0x73, flags, std::string(6, '\0')); }
inline std::string rar4_end() { return rar4_block(0x7B, 0x4000, {}); }

struct Rar4File {
  std::string name;  // the whole name field
  std::uint16_t flags = 0;
  std::uint64_t unpacked = 0;
  std::string data;  // packed data; its size is PACK_SIZE
  std::uint32_t ftime = 0;  // DOS date << 16 | DOS time
  bool large = false;       // 0x0100 with high sizes
};

inline std::string rar4_file(const Rar4File& f) {
  const std::uint64_t packed = f.data.size();
  std::string body = le32(static_cast<std::uint32_t>(packed)) + le32(static_cast<std::uint32_t>(f.unpacked)) +
                     std::string(1, '\x03') + le32(0) + le32(f.ftime) + std::string(1, '\x1D') +
                     std::string(1, '\x30') + le16(static_cast<std::uint16_t>(f.name.size())) + le32(0x20);
  std::uint16_t flags = static_cast<std::uint16_t>(f.flags | 0x8000);
  if (f.large) {
    flags |= 0x0100;
    body += le32(static_cast<std::uint32_t>(packed >> 32)) + le32(static_cast<std::uint32_t>(f.unpacked >> 32));
  }
  return rar4_block(0x74, flags, body + f.name, f.data);
}

// ---- RAR 5 ----

inline const std::string kRar5Signature("Rar!\x1A\x07\x01\x00", 8);

inline std::string vint(std::uint64_t v) {
  std::string out;
  do {
    unsigned char b = v & 0x7F;
    v >>= 7;
    if (v != 0) b |= 0x80;
    out.push_back(static_cast<char>(b));
  } while (v != 0);
  return out;
}

// One block: CRC, size, then type, flags, the sizes the flags announce,
// `fields`, the extra area, then `data`.
inline std::string rar5_block(std::uint64_t type, std::uint64_t flags, const std::string& fields,
                              const std::string& extra = {}, const std::string& data = {}) {
  if (!extra.empty()) flags |= 0x0001;
  if (!data.empty()) flags |= 0x0002;
  std::string header = vint(type) + vint(flags);
  if (flags & 0x0001) header += vint(extra.size());
  if (flags & 0x0002) header += vint(data.size());
  header += fields + extra;
  const std::string size = vint(header.size());
  return le32(crc_of(size + header)) + size + header + data;
}

inline std::string rar5_main() { return rar5_block(1, 0, vint(0)); }
inline std::string rar5_end() { return rar5_block(5, 0, vint(0)); }

struct Rar5File {
  std::string name;
  std::uint64_t file_flags = 0;  // 0x0001 folder, 0x0002 time, 0x0004 CRC, 0x0008 size unknown
  std::uint64_t unpacked = 0;
  std::uint32_t mtime = 0;
  std::string extra;
  std::string data;
  std::uint64_t block_flags = 0;
};

inline std::string rar5_file(const Rar5File& f) {
  std::string fields = vint(f.file_flags) + vint(f.unpacked) + vint(0x20);
  if (f.file_flags & 0x0002) fields += le32(f.mtime);
  if (f.file_flags & 0x0004) fields += le32(0xDEADBEEF);
  fields += vint(0) + vint(1) + vint(f.name.size()) + f.name;
  return rar5_block(2, f.block_flags, fields, f.extra, f.data);
}

// A file-time extra record: Unix seconds (flags 0x3) or a FILETIME (flags 0x2).
inline std::string rar5_time_record_unix(std::uint32_t t) {
  const std::string body = vint(3) + vint(0x3) + le32(t);
  return vint(body.size()) + body;
}
inline std::string rar5_time_record_filetime(std::uint64_t ft) {
  const std::string body = vint(3) + vint(0x2) + le64(ft);
  return vint(body.size()) + body;
}

}  // namespace nv::testing
