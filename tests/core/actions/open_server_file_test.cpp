// Downloading a server file into the private folder, over fake connections.
#include "core/actions/open_server_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "support/temp_dir.h"

namespace nv {
namespace {

// State shared by the fixture, the connector and the sources it makes. They hold references to it,
// so it has to outlive them, and a test can change it between two downloads.
struct FakeFiles {
  std::map<std::string, std::string> files;
  int connections = 0;
  std::optional<RemoteError> refuse;
};

class FakeSource final : public RemoteSource {
 public:
  explicit FakeSource(FakeFiles& f) : f_(f) {}
  RemoteResult<std::vector<RemoteEntry>> list_remote_folder(std::string_view) override { return {}; }
  // Delivers the content in pieces of up to 1000 bytes, so that a failure can happen with part of
  // the file already handed over. An empty file succeeds without a call to the sink.
  RemoteResult<void> download_remote_file(std::string_view path, const DownloadSink& sink, std::uint64_t max_bytes,
                                          const DownloadProgress& progress) override {
    auto it = f_.files.find(std::string(path));
    if (it == f_.files.end()) return fail(RemoteError::not_readable("[550] no such file"));
    const std::string& content = it->second;
    std::uint64_t total = 0;
    for (size_t at = 0; at < content.size(); at += 1000) {
      const size_t n = std::min<size_t>(1000, content.size() - at);
      total += n;
      // The limit is checked before the piece is passed on, and a total equal to the limit is
      // still accepted. With 6000 bytes and a limit of 5000, five pieces reach the sink and the
      // sixth fails.
      if (total > max_bytes) return fail(RemoteError::file_too_large(max_bytes));
      if (auto w = sink(std::span<const char>(content.data() + at, n)); !w)
        return fail(RemoteError::server_error(w.error().message()));
      if (progress) progress(total);
    }
    return {};
  }

 private:
  FakeFiles& f_;
};

ServerConnector connector(FakeFiles& f) {
  return [&f](const ServerRecord&, const std::optional<std::string>&,
              const RemoteOptions&) -> RemoteResult<RemoteSourceBox> {
    // Counted before the refusal, so a refused login is a connection too and a count of 0 means
    // that nothing was tried.
    ++f.connections;
    if (f.refuse) return fail(*f.refuse);
    return std::make_unique<FakeSource>(f);
  };
}

constexpr const char* kRoot = "ftp://10.0.0.2/share";

class OpenServerFile : public ::testing::Test {
 protected:
  RemoteResult<std::string> open(std::string_view path, std::uint64_t size, std::string_view root = kRoot) {
    return open_server_file_into(base_, root, path, size, options_, {}, connector(files_));
  }
  // Counts what is left in the private folder. If the folder does not exist, the iterator sets ec
  // and the count is 0 instead of an exception.
  size_t subfolders() const {
    size_t n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(base_, ec); !ec && it != std::filesystem::directory_iterator();
         ++it)
      ++n;
    return n;
  }

  nv::testing::TempDir dir_{"nvfind-open-server"};
  // Initialised from dir_, so it has to be declared after it. The folder itself is not created
  // here, which lets a test see whether a call made it.
  std::string base_ = dir_ / "private";
  RemoteOptions options_;
  FakeFiles files_;
};

TEST_F(OpenServerFile, DownloadsIntoAFreshSubfolderEachTime) {
  files_.files["/share/a:b?.txt"] = "hello";
  auto first = open("/share/a:b?.txt", 5);
  ASSERT_TRUE(first) << remote_error_debug_text(first.error());
  EXPECT_EQ(std::filesystem::path(*first).filename(), "a_b_.txt");
  std::ifstream in(*first);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "hello");
  auto second = open("/share/a:b?.txt", 5);
  ASSERT_TRUE(second);
  // Even the same server file gets a new path each time, so a second open does not overwrite a
  // copy that may still be in use.
  EXPECT_NE(*first, *second);
}

TEST_F(OpenServerFile, PathEndingInASlashGivesAFileNamedFile) {
  // No file name follows the last slash, so the local name falls back to "file"; the server is
  // still asked for the path as given.
  files_.files["/share/"] = "x";
  auto got = open("/share/", 1);
  ASSERT_TRUE(got) << remote_error_debug_text(got.error());
  EXPECT_EQ(std::filesystem::path(*got).filename(), "file");
}

TEST_F(OpenServerFile, TooLargeInTheIndexNeedsNoConnection) {
  // 300 << 20 is 314,572,800 bytes, above the default limit of 268,435,456. The indexed size alone
  // decides, before a connection or the private folder is made.
  auto got = open("/share/big.iso", 300ull << 20);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), RemoteError::file_too_large(268435456));
  EXPECT_EQ(remote_error_message(got.error()),
            "The file is larger than 256 MB; download it with a file transfer program");
  EXPECT_EQ(files_.connections, 0);
  EXPECT_FALSE(std::filesystem::exists(base_));
}

TEST_F(OpenServerFile, FailuresLeaveNoSubfolder) {
  // Grown past the limit since it was indexed with 1 KiB.
  options_.max_file_bytes = 5000;
  files_.files["/share/grown.bin"] = std::string(6000, 'g');
  // The indexed size of 1024 passes the early check, so only the count during the download can
  // stop this one. By then 5000 bytes have been delivered, and the partial copy has to go together
  // with its subfolder.
  auto grown = open("/share/grown.bin", 1024);
  ASSERT_FALSE(grown);
  EXPECT_EQ(grown.error().code, RemoteErrorCode::FileTooLarge);
  EXPECT_EQ(subfolders(), 0u);

  auto missing = open("/share/none", 1);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, RemoteErrorCode::NotReadable);
  EXPECT_EQ(subfolders(), 0u);

  // Stays set for the rest of the test. The connection itself now fails, although grown.bin exists
  // and its stated size is small.
  files_.refuse = RemoteError::login_refused();
  auto refused = open("/share/grown.bin", 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, RemoteErrorCode::LoginRefused);
  EXPECT_EQ(subfolders(), 0u);

  auto not_server = open("/x", 1, "/home/me");
  ASSERT_FALSE(not_server);
  // The login refusal is still set, yet another error comes back: the root is checked before a
  // connection is tried.
  EXPECT_EQ(not_server.error(), RemoteError::server_error("not a server address"));
}

}  // namespace
}  // namespace nv
