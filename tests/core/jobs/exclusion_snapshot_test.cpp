/*
 * Saves settings beside an index path in a temporary folder, reads them back, and checks both the
 * value and what is left on disk. The side file's path comes from the index path alone, so no
 * index file has to exist. Listing the folder after a save is how a leftover temporary shows up.
 * The failure cases put a folder or a plain file where the save needs something else.
 */
#include "core/jobs/exclusion_snapshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/settings/settings_file.h"
#include "core/settings/test_env.h"
#include "support/processes.h"

namespace nv {
namespace {

namespace fs = std::filesystem;

// Binary mode allows a byte-for-byte comparison. A file that cannot be opened gives an empty
// string, not an error.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// directory_iterator has no fixed order, so the sort makes the lists comparable.
std::vector<std::string> folder_names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(IndexSideFilePath, ReplacesTheExtensionOfTheName) {
  struct Case {
    std::string_view index;
    std::string want;
  };
  // Only the last extension of the last component goes: a.b.bin keeps a.b. Neither the dot in the
  // folder x.d nor the leading dot of .hidden starts an extension.
  const Case cases[] = {
      {"/x/index.bin", "/x/index.exclusions"},
      {"/x.d/index", "/x.d/index.exclusions"},
      {"/x/.hidden", "/x/.hidden.exclusions"},
      {"index.bin", "index.exclusions"},
      {"/x/a.b.bin", "/x/a.b.exclusions"},
  };
  for (const auto& c : cases) EXPECT_EQ(exclusions_snapshot_path(c.index), c.want) << c.index;
}

TEST(ExclusionSnapshot, WritesTheSettingsTextAndLeavesNoTemporary) {
  testing::TempDir dir;
  Settings s;
  s.exclude_folders = {"node_modules", "/home/u/tmp"};
  s.exclude_files = "*.log";
  s.dark_mode = true;
  const std::string index = dir / "db/index.bin";
  ASSERT_TRUE(save_exclusions_snapshot(index, s).has_value());
  EXPECT_EQ(slurp(dir / "db/index.exclusions"), write_settings(s));
  EXPECT_EQ(folder_names(dir / "db"), std::vector<std::string>{"index.exclusions"});

  auto back = read_exclusions_snapshot(index);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, s) << "the whole record comes back, not only its exclusion fields";
}

TEST(ExclusionSnapshot, MissingUnreadableOrNotUtf8GivesNothing) {
  testing::TempDir dir;
  const std::string index = dir / "index.bin";
  EXPECT_FALSE(read_exclusions_snapshot(index).has_value()) << "missing";

  { std::ofstream(dir / "index.exclusions", std::ios::binary) << "[NelvoFind]\r\nexclude_files=\xff\xfe\r\n"; }
  // The bytes 0xff and 0xfe never occur in UTF-8, so the whole text is refused although its first
  // line is plain.
  EXPECT_FALSE(read_exclusions_snapshot(index).has_value()) << "not UTF-8";

  fs::remove(dir / "index.exclusions");
  fs::create_directory(dir / "index.exclusions");
  EXPECT_FALSE(read_exclusions_snapshot(index).has_value()) << "a folder in its place";
}

TEST(ExclusionSnapshot, TemporariesOfKilledWritesAreRemoved) {
  testing::TempDir dir;
  const std::string index = dir.path() + "/index.bin";
  const std::string final_path = exclusions_snapshot_path(index);
  const long dead = testing::ended_process_id();
  // A temporary's name is the final path, a process id, a number and "-new"; for id 812 this one
  // ends in index.exclusions-812-3-new.
  const std::string killed = final_path + "-" + std::to_string(dead) + "-3-new";
  const std::string running = final_path + "-" + std::to_string(getppid()) + "-0-new";
  // The same ended process but no number part, so the clean-up must not match it.
  const std::string other = final_path + "-" + std::to_string(dead) + "-new";
  for (const std::string& f : {killed, running, other}) std::ofstream(f) << "partial";
  ASSERT_TRUE(save_exclusions_snapshot(index, default_settings()).has_value());
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(fs::exists(running)) << "a running process may be writing its own";
  EXPECT_TRUE(fs::exists(other)) << "not a temporary of ours";
  EXPECT_EQ(read_exclusions_snapshot(index), default_settings());
}

TEST(ExclusionSnapshot, FailedRenameRemovesItsTemporary) {
  testing::TempDir dir;
  // A non-empty folder in the final name's place makes the rename fail.
  fs::create_directories(dir / "index.exclusions/inside");
  auto r = save_exclusions_snapshot(dir / "index.bin", Settings{});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"index.exclusions"});
}

TEST(ExclusionSnapshot, UncreatableFolderIsAnError) {
  testing::TempDir dir;
  { std::ofstream(dir / "file") << "x"; }
  // The folder db would have to be created below a regular file, which the file system refuses.
  auto r = save_exclusions_snapshot(dir / "file/db/index.bin", Settings{});
  EXPECT_FALSE(r.has_value());
}

TEST(ExclusionSnapshot, TemporaryNamesAreUniquePerWriter) {
  // Regression: two writers (the update worker and a save job) once shared one
  // temporary name and could interleave their bytes in it.
  testing::TempDir dir;
  const std::string index = dir / "index.bin";
  Settings a, b;
  // Two long texts of different letters: a mix of both writers' bytes would equal neither a nor b.
  a.exclude_files = std::string(200000, 'a');
  b.exclude_files = std::string(200000, 'b');
  std::vector<std::thread> writers;
  for (int t = 0; t < 8; ++t)
    writers.emplace_back([&, t] {
      // Odd t saves a and even t saves b, 160 saves in all. A failed ASSERT returns from this
      // lambda only, so the other writers go on.
      for (int i = 0; i < 20; ++i) ASSERT_TRUE(save_exclusions_snapshot(index, t % 2 ? a : b).has_value());
    });
  for (auto& w : writers) w.join();
  auto back = read_exclusions_snapshot(index);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(*back == a || *back == b) << "the snapshot is one writer's whole text";
  EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"index.exclusions"});
}

}  // namespace
}  // namespace nv
