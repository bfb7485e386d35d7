// A real server listed into a real index: sshd on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/index/entry_names.h"
#include "core/jobs/server_listing.h"
#include "core/remote/server_credentials.h"
#include "core/remote/server_errors.h"
#include "core/remote/test_servers.h"

namespace nv {
namespace {

// Hands out the secret for one exact account name and nothing for others. store reports failure
// and remove does nothing, so a listing cannot change what the test set up.
struct OneSecret final : SecretStore {
  std::string account, secret;
  std::optional<std::string> read(const std::string& a) override {
    if (a == account) return secret;
    return std::nullopt;
  }
  bool store(const std::string&, const std::string&) override { return false; }
  void remove(const std::string&) override {}
};

TEST(ServerListingSshd, ListsTheTreeIntoTheIndexAndFollowsChanges) {
  nv::testing::TestSshd sshd;
  if (!sshd.unavailable().empty()) GTEST_SKIP() << sshd.unavailable();
  auto& tree = sshd.tree();
  tree.add_file("docs/a.txt", "abc");
  tree.add_file("docs/deep/b.txt", "b");
  tree.add_file(".hidden/c", "c");
  // This link points back to its parent. Following it would list the tree again below itself, so
  // it must appear as a plain row.
  tree.add_link("docs/loop", "..");

  ServerRecord r = sshd.record();
  // index_server gets just the server's text, so the record with its fingerprint is filled in and
  // registered before the first listing.
  r.trusted_fingerprint = sshd.fingerprint();
  r.folder = normalize_server_folder(tree.path());
  register_servers(std::span<const ServerRecord>(&r, 1));
  auto store = std::make_shared<OneSecret>();
  // The account name is derived from the record; any other string here would make read return
  // nothing.
  store->account = server_secret_account(r);
  store->secret = sshd.password();
  set_secret_store_for_tests(store);

  SharedIndex index = make_shared_index();
  auto progress = new_index_progress();
  ExclusionMatcher matcher;
  matcher.skip_hidden = true;
  RemoteOptions options;
  options.timeout = std::chrono::seconds(10);
  const std::string root = server_path_text(r);
  ASSERT_TRUE(index_server(index, *progress, matcher, root, options)) << remote_error_debug_text(
      server_error_of(root).value_or(RemoteError{}));

  auto paths = [&] {
    auto rd = index->read();
    std::vector<std::string> out;
    for (EntryId id = 0; id < rd->entry_total(); ++id)
      if (rd->record(id).live()) out.push_back(entry_path(*rd, id));
    std::sort(out.begin(), out.end());
    return out;
  };
  // skip_hidden drops the folder .hidden together with its file, and nothing appears below
  // docs/loop.
  EXPECT_EQ(paths(), (std::vector<std::string>{root, root + "/docs", root + "/docs/a.txt", root + "/docs/deep",
                                               root + "/docs/deep/b.txt", root + "/docs/loop"}));

  // The second listing goes into the same index, so it must remove the row of the deleted file as
  // well as add the new one.
  std::filesystem::remove(tree / "docs/a.txt");
  tree.add_file("docs/new.txt", "n");
  ASSERT_TRUE(index_server(index, *progress, matcher, root, options));
  EXPECT_EQ(paths(), (std::vector<std::string>{root, root + "/docs", root + "/docs/deep", root + "/docs/deep/b.txt",
                                               root + "/docs/loop", root + "/docs/new.txt"}));
  // The store is global to the process and is reset for the tests that follow.
  set_secret_store_for_tests(nullptr);
}

}  // namespace
}  // namespace nv
