#pragma once
// Fixtures for the index file tests: a fresh temporary folder, whole-file
// reads and writes, small stores of every shape, a field-by-field comparison
// of two stores, and hand-built files of the older versions.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "core/index/index_file_bytes.h"
#include "core/index/index_store.h"

namespace nv::testing {

using IndexTempDir = TempDir;

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// `path` with its last component replaced by `name`.
inline std::string replace_name(const std::string& path, const std::string& name) {
  return (std::filesystem::path(path).parent_path() / name).string();
}

inline void write_bytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// A folder with a file inside, which no rename or unlink can replace.
inline void make_blocking_folder(const std::string& path) {
  std::filesystem::create_directories(path + "/keep");
}

// A store with a bit of everything: roots, folders, files, capitals and
// characters whose lower-case form differs in length, an empty name, a
// compressed file with members, fillers and removed entries. Pools of
// `pool_bytes` give it several pools.
inline IndexStore shaped_store(std::uint32_t pool_bytes = 4u << 20) {
  IndexStore s(PoolLimits{pool_bytes, 1024});
  const EntryId root = s.insert_entry_next("/", kNoEntry, true, 0, 1700000000);
  const EntryId home = s.insert_entry_next("home", root, true, 0, 1700000001);
  s.insert_entry_next("README.TXT", home, false, 1234, -5);
  s.insert_entry_next("\xC4\xB0stanbul.jpg", home, false, 99, kMissingTime);
  s.insert_entry_next("", home, false, 7, 0);
  const EntryId zip = s.insert_entry_next("photos.zip", home, false, 4096, 1600000000);
  const EntryId member_folder = s.insert_entry_next("2024", zip, true, 0, 1);
  s.count_as_archive_folder();
  s.insert_entry_next("beach.png", member_folder, false, 10, 2);
  const EntryId gone = s.insert_entry_next("old", home, true, 0, 3);
  s.insert_entry_next("inside-old.txt", gone, false, 1, 4);
  const EntryId gone_ids[] = {gone};
  s.remove_entries(gone_ids);
  // Ids 10..14 are fillers; 15 is a second root.
  EXPECT_TRUE(s.insert_entry(15, "/data/", kNoEntry, true, 0, 5, /*ascii_fast_path=*/true));
  s.insert_entry_next("Straße ÄÖÜ", 15, false, 42, 6);
  return s;
}

// Compares everything a load is meant to give back, except the roots list,
// which after a load holds every record without a parent (fillers too). The
// child lists compare exactly for stores whose entries were inserted in id
// order, as a load lists children from the largest id down.
inline void expect_same_store(const IndexStore& a, const IndexStore& b) {
  ASSERT_EQ(a.entry_total(), b.entry_total());
  for (EntryId id = 0; id < a.entry_total(); ++id) {
    const EntryRecord ra = a.record(id), rb = b.record(id);
    // Packed fields are copied before gtest binds references to them.
    EXPECT_EQ(a.name(id), b.name(id)) << "id " << id;
    EXPECT_EQ(a.lower_name(id), b.lower_name(id)) << "id " << id;
    EXPECT_EQ(int{ra.is_folder}, int{rb.is_folder}) << "id " << id;
    EXPECT_EQ(int{ra.removed}, int{rb.removed}) << "id " << id;
    EXPECT_EQ(EntryId{ra.parent}, EntryId{rb.parent}) << "id " << id;
    EXPECT_EQ(std::uint64_t{ra.size}, std::uint64_t{rb.size}) << "id " << id;
    EXPECT_EQ(std::int64_t{ra.mtime}, std::int64_t{rb.mtime}) << "id " << id;
    EXPECT_EQ(a.first_child(id), b.first_child(id)) << "id " << id;
    EXPECT_EQ(a.next_sibling(id), b.next_sibling(id)) << "id " << id;
  }
  EXPECT_EQ(a.name_order(), b.name_order());
  EXPECT_EQ(a.sorted_until(), b.sorted_until());
  EXPECT_EQ(a.folder_count(), b.folder_count());
  EXPECT_EQ(a.archive_folder_count(), b.archive_folder_count());
  EXPECT_EQ(a.removed_count(), b.removed_count());
}

// A file of an older version ("IFX3", or "IFX2" with `v2`), built by hand.
struct OldRecord {
  std::uint32_t name_off = 0, lower_off = 0;
  std::uint16_t name_len = 0, lower_len = 0;
  std::uint8_t folder = 0;
  std::uint32_t parent = 0xFFFFFFFF;
  std::uint64_t size = 0;
  std::int64_t mtime = 0;
  std::uint8_t removed = 0;  // "IFX3" only
};

inline std::string old_index_file(bool v2, std::string_view names, std::string_view lowers,
                                  const std::vector<OldRecord>& records, std::uint64_t sorted_until,
                                  const std::vector<std::uint32_t>& order, bool v2_flag = true) {
  std::string f = v2 ? "IFX2" : "IFX3";
  append_le<std::uint64_t>(f, records.size());
  append_le<std::uint64_t>(f, names.size());
  f.append(names);
  append_le<std::uint64_t>(f, lowers.size());
  f.append(lowers);
  for (const OldRecord& r : records) {
    append_le<std::uint32_t>(f, r.name_off);
    append_le<std::uint32_t>(f, r.lower_off);
    append_le<std::uint16_t>(f, r.name_len);
    append_le<std::uint16_t>(f, r.lower_len);
    f.push_back(static_cast<char>(r.folder));
    append_le<std::uint32_t>(f, r.parent);
    append_le<std::uint64_t>(f, r.size);
    append_le<std::int64_t>(f, r.mtime);
    if (!v2) f.push_back(static_cast<char>(r.removed));
  }
  if (v2) {
    f.push_back(v2_flag ? 1 : 0);
  } else {
    append_le<std::uint64_t>(f, sorted_until);
    append_le<std::uint64_t>(f, order.size());
  }
  for (std::uint32_t id : order) append_le<std::uint32_t>(f, id);
  return f;
}

}  // namespace nv::testing
