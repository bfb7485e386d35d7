#pragma once
// The fixed-size record of one index entry and the small integer types that
// name entries and name bytes.
//
// EntryId: position in the entry table, (chunk << 16) | slot; kNoEntry means
// none (no parent, no child, no sibling).
// StringRef: where a text starts in the name pools, pool number in bits 22..31
// and byte offset in bits 0..21; the length lives in the record. A length of 0
// means the empty text whatever the reference holds.

#include <cstdint>
#include <limits>

#include "core/base/missing_time.h"

namespace nv {

using EntryId = std::uint32_t;
inline constexpr EntryId kNoEntry = 0xFFFFFFFFu;

using StringRef = std::uint32_t;
inline constexpr unsigned kStringRefOffsetBits = 22;
inline constexpr std::uint32_t kStringRefOffsetMask = (1u << kStringRefOffsetBits) - 1;

// A modification time that could not be read: kMissingTime (missing_time.h).

// Longest name (and lower-cased name) a record can hold, in bytes.
inline constexpr std::size_t kMaxNameBytes = 65535;

// Packed: 34 bytes per entry is what the memory estimate counts and what keeps
// tens of millions of entries in memory. Read fields by value: a field must not
// be bound to a reference (std::min, std::tie, a test's EXPECT_EQ take const
// T&); copy it first, e.g. std::uint64_t{r.size}. x86 and arm64 load unaligned
// fields at full speed.
#pragma pack(push, 1)
struct EntryRecord {
  StringRef name_ref = 0;        // the name as found on disk (UTF-8)
  StringRef lower_ref = 0;       // the lower-cased name; == name_ref when lower-casing changes nothing
  std::uint16_t name_len = 0;    // bytes
  std::uint16_t lower_len = 0;   // bytes
  std::uint8_t is_folder = 0;    // 1 for a folder (also a source's root)
  std::uint8_t removed = 1;      // 1: a hole (removed entry or filler) that every walk skips
  EntryId parent = kNoEntry;     // kNoEntry for a root
  std::uint64_t size = 0;        // bytes; scans store 0 for folders
  std::int64_t mtime = kMissingTime;  // Unix seconds

  bool live() const { return removed == 0; }
  bool folder() const { return is_folder != 0; }
};
#pragma pack(pop)
static_assert(sizeof(EntryRecord) == 34);

// The record that fills a gap in the ids: the default one.
inline constexpr EntryRecord kFillerRecord{};

// Ends the program with a message: the store was asked for an id, a parent or a
// name reference that does not exist, which only a programming error can cause
// (loaded files are validated before they become a store).
[[noreturn]] void index_programming_error(const char* what);

}  // namespace nv
