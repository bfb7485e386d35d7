#pragma once
// The layout of index.bin (FORMAT.md beside this file): magics, sizes and the
// 34-byte record as it lies on disk. Shared by the writer, the loader and the
// tests that build damaged files.
//
// Pure functions, any thread.

#include <cstdint>
#include <string_view>

#include "core/index/entry_record.h"
#include "core/index/index_file_bytes.h"

namespace nv {

inline constexpr std::string_view kIndexMagicV4 = "IFX4";
inline constexpr std::string_view kIndexMagicV3 = "IFX3";
inline constexpr std::string_view kIndexMagicV2 = "IFX2";

inline constexpr std::uint64_t kMaxIndexPools = 1024;
inline constexpr std::uint64_t kMaxIndexPoolBytes = std::uint64_t{4} << 20;
inline constexpr std::uint64_t kMaxIndexEntries = std::uint64_t{1} << 32;  // N must be below it

inline constexpr std::size_t kDiskRecordBytes = 34;    // "IFX3", "IFX4"
inline constexpr std::size_t kDiskRecordBytesV2 = 33;  // "IFX2": no removed byte
inline constexpr std::size_t kRecordBatch = 4096;      // records per write
inline constexpr std::size_t kOrderBatch = 65536;      // name-order ids per write

// Offsets of the fields inside a record on disk.
namespace disk_record {
inline constexpr std::size_t name_ref = 0;
inline constexpr std::size_t lower_ref = 4;
inline constexpr std::size_t name_len = 8;
inline constexpr std::size_t lower_len = 10;
inline constexpr std::size_t is_folder = 12;
inline constexpr std::size_t parent = 13;
inline constexpr std::size_t size = 17;
inline constexpr std::size_t mtime = 25;
inline constexpr std::size_t removed = 33;
}  // namespace disk_record

inline void encode_disk_record(const EntryRecord& r, char* out) {
  put_le<std::uint32_t>(out + disk_record::name_ref, r.name_ref);
  put_le<std::uint32_t>(out + disk_record::lower_ref, r.lower_ref);
  put_le<std::uint16_t>(out + disk_record::name_len, r.name_len);
  put_le<std::uint16_t>(out + disk_record::lower_len, r.lower_len);
  out[disk_record::is_folder] = static_cast<char>(r.is_folder);
  put_le<std::uint32_t>(out + disk_record::parent, r.parent);
  put_le<std::uint64_t>(out + disk_record::size, r.size);
  put_le<std::int64_t>(out + disk_record::mtime, r.mtime);
  out[disk_record::removed] = static_cast<char>(r.removed);
}

// `with_removed` false reads the 33-byte "IFX2" form (every entry live). Any
// non-zero flag byte reads as 1.
inline EntryRecord decode_disk_record(const char* in, bool with_removed) {
  EntryRecord r;
  r.name_ref = get_le<std::uint32_t>(in + disk_record::name_ref);
  r.lower_ref = get_le<std::uint32_t>(in + disk_record::lower_ref);
  r.name_len = get_le<std::uint16_t>(in + disk_record::name_len);
  r.lower_len = get_le<std::uint16_t>(in + disk_record::lower_len);
  r.is_folder = in[disk_record::is_folder] != 0 ? 1 : 0;
  r.parent = get_le<std::uint32_t>(in + disk_record::parent);
  r.size = get_le<std::uint64_t>(in + disk_record::size);
  r.mtime = get_le<std::int64_t>(in + disk_record::mtime);
  r.removed = with_removed && in[disk_record::removed] != 0 ? 1 : 0;
  return r;
}

}  // namespace nv
