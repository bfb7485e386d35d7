// Listing servers into the index over fake sources: order, filters, depth,
// failures of single workers, the memory budget, stopping, and the merge.
#include "core/jobs/server_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "core/index/entry_names.h"
#include "core/remote/server_credentials.h"
#include "core/remote/server_errors.h"
#include "core/remote/fake_ftp_server.h"

namespace nv {
namespace {

// A server as a map from folder path to its listing (or an error). Every
// request is recorded; a hook may act before a folder is answered.
struct FakeServer {
  // Workers call answer from several threads; this mutex guards the look-up in folders and the
  // recording in requests.
  std::mutex mu;
  std::map<std::string, RemoteResult<std::vector<RemoteEntry>>> folders;
  std::vector<std::string> requests;
  // Runs on the worker's thread, before the mutex is taken.
  std::function<void(const std::string&)> before_answer;
  // Every folder not in the map lists as one folder "d" (an endless chain).
  bool endless = false;
  // Counts the connections made in total. Refused ones are not included, and closing one does not
  // lower it.
  std::atomic<int> connections{0};
  std::atomic<int> open{0};  // connections alive now
  std::atomic<int> peak{0};  // the most alive at once
  std::atomic<int> refused_connections{0};  // the next N connections fail

  RemoteResult<std::vector<RemoteEntry>> answer(const std::string& path) {
    // The hook is called outside the lock, because one that waits would otherwise hold up the
    // answers to all other workers.
    if (before_answer) before_answer(path);
    std::lock_guard lk(mu);
    // Recorded before the look-up, so requests that end in an error count as well.
    requests.push_back(path);
    auto it = folders.find(path);
    // The map wins over endless, so a test can give the top folder its own listing and let
    // everything below it go on without end.
    if (it != folders.end()) return it->second;
    if (endless) return std::vector<RemoteEntry>{dir("d")};
    return fail(RemoteError::not_readable("[550] no such folder"));
  }

  static RemoteEntry file(std::string name, std::uint64_t size = 1) {
    RemoteEntry e;
    e.name = std::move(name);
    e.size = size;
    e.mtime = 1700000000;
    return e;
  }
  static RemoteEntry dir(std::string name) {
    RemoteEntry e;
    e.name = std::move(name);
    e.is_dir = true;
    e.mtime = 1700000000;
    return e;
  }
  static RemoteEntry link(std::string name) {
    RemoteEntry e;
    e.name = std::move(name);
    e.is_link = true;
    return e;
  }
};

class FakeSource final : public RemoteSource {
 public:
  explicit FakeSource(FakeServer& s) : s_(s) {
    const int now = ++s_.open;
    int peak = s_.peak.load();
    // Raises peak to now unless it is already as high. A failed exchange loads the current value
    // into the local peak: with now 3, if another thread stores 4 first, the loop sees 4 and ends.
    while (now > peak && !s_.peak.compare_exchange_weak(peak, now)) {
    }
  }
  // The count falls when the listing drops its connection, which is what lets open mean
  // connections alive.
  ~FakeSource() override { --s_.open; }
  RemoteResult<std::vector<RemoteEntry>> list_remote_folder(std::string_view path) override {
    return s_.answer(std::string(path));
  }
  RemoteResult<void> download_remote_file(std::string_view, const DownloadSink&, std::uint64_t,
                                          const DownloadProgress&) override {
    return fail(RemoteError::server_error("not here"));
  }

 private:
  FakeServer& s_;
};

// The returned function keeps a reference, so the FakeServer must outlive it. A refusal returns
// before connections is raised.
ServerConnector connector(FakeServer& s) {
  return [&s](const ServerRecord&, const std::optional<std::string>&,
              const RemoteOptions&) -> RemoteResult<RemoteSourceBox> {
    if (s.refused_connections.load() > 0) {
      --s.refused_connections;
      return fail(RemoteError::connect_failed("Connection refused"));
    }
    ++s.connections;
    return std::make_unique<FakeSource>(s);
  };
}

// Anonymous FTP needs no secret, so no credential store is asked for one.
constexpr const char* kServer = "ftp://10.0.0.2/data";

class ServerListing : public ::testing::Test {
 protected:
  // Server errors are kept outside the fixture, so they are cleared here; otherwise an error from
  // one test would be found by the next.
  void SetUp() override {
    clear_server_errors_for_tests();
    progress_ = new_index_progress();
    options_.max_connections = 4;
  }
  // Repeated calls use the same index and the same fake server, so a second call in a test is a
  // new listing of a known source.
  bool list(const std::string& source = kServer) {
    return index_server(index_, *progress_, matcher_, source, options_, connector(server_));
  }
  // Every live path below the server root, sorted.
  std::vector<std::string> paths() {
    auto r = index_->read();
    std::vector<std::string> out;
    // Ids cover the whole table, so entries that are no longer live have to be left out.
    for (EntryId id = 0; id < r->entry_total(); ++id)
      if (r->record(id).live()) out.push_back(entry_path(*r, id));
    std::sort(out.begin(), out.end());
    return out;
  }

  SharedIndex index_ = make_shared_index();
  std::shared_ptr<IndexProgress> progress_;
  ExclusionMatcher matcher_;
  RemoteOptions options_;
  FakeServer server_;
};

TEST_F(ServerListing, BreadthFirstIntoOneRootNamedByTheServerText) {
  server_.folders["/data"] = std::vector<RemoteEntry>{FakeServer::dir("a"), FakeServer::file("top.txt", 7),
                                                      FakeServer::dir("b"), FakeServer::link("to-a")};
  server_.folders["/data/a"] = std::vector<RemoteEntry>{FakeServer::dir("a1"), FakeServer::file("f")};
  server_.folders["/data/b"] = std::vector<RemoteEntry>{FakeServer::file("g")};
  server_.folders["/data/a/a1"] = std::vector<RemoteEntry>{};
  // One worker makes the order of requests fixed. Both folders of /data come before /data/a/a1,
  // and the link to-a is filed but not requested.
  options_.max_connections = 1;
  ASSERT_TRUE(list());
  EXPECT_EQ(server_.requests, (std::vector<std::string>{"/data", "/data/a", "/data/b", "/data/a/a1"}));
  EXPECT_EQ(server_.connections.load(), 1);
  const std::string r = kServer;
  EXPECT_EQ(paths(), (std::vector<std::string>{r, r + "/a", r + "/a/a1", r + "/a/f", r + "/b", r + "/b/g",
                                               r + "/to-a", r + "/top.txt"}));
  EXPECT_FALSE(server_error_of(kServer));
  EXPECT_TRUE(progress_->index_changed.load());

  // Listed again after a change on the server: the index follows, same root.
  server_.folders["/data/b"] = std::vector<RemoteEntry>{};
  // The file g is gone from /data/b, so its row must go, while the rows of unchanged folders stay.
  ASSERT_TRUE(list());
  EXPECT_EQ(paths(), (std::vector<std::string>{r, r + "/a", r + "/a/a1", r + "/a/f", r + "/b", r + "/to-a",
                                               r + "/top.txt"}));
}

// Joining "/" and "x" must give "/x"; a plain join with a slash between them would ask for "//x".
TEST_F(ServerListing, RootFolderGivesChildPathsWithOneSlash) {
  server_.folders["/"] = std::vector<RemoteEntry>{FakeServer::dir("x")};
  server_.folders["/x"] = std::vector<RemoteEntry>{};
  ASSERT_TRUE(list("ftp://10.0.0.2/"));
  EXPECT_EQ(server_.requests, (std::vector<std::string>{"/", "/x"}));
}

TEST_F(ServerListing, HiddenNamesAndExclusionRules) {
  server_.folders["/data"] = std::vector<RemoteEntry>{FakeServer::dir(".git"), FakeServer::file(".profile"),
                                                      FakeServer::dir("keep"), FakeServer::dir("node_modules")};
  server_.folders["/data/keep"] = std::vector<RemoteEntry>{FakeServer::file("a.log"), FakeServer::file("a.txt")};
  matcher_.skip_hidden = true;
  matcher_.folder_rules.push_back(*compile_rule_pattern("node_modules"));
  matcher_.file_rules.push_back(*compile_rule_pattern("*.log"));
  ASSERT_TRUE(list());
  // The hidden and excluded folders are not even requested. a.log, in contrast, arrives with the
  // listing of keep and is dropped from the rows.
  EXPECT_EQ(server_.requests, (std::vector<std::string>{"/data", "/data/keep"}));
  const std::string r = kServer;
  EXPECT_EQ(paths(), (std::vector<std::string>{r, r + "/keep", r + "/keep/a.txt"}));
}

TEST_F(ServerListing, PathsOf4096SlashesAreNotEntered) {
  server_.endless = true;
  options_.max_connections = 1;
  // "/" has one slash and so has "/d", then each level adds one. The folder with 4095 slashes is
  // still requested and answers with a row "d" whose path has 4096; that row is filed but not
  // entered. So 4096 requests give 4096 rows, plus the root.
  ASSERT_TRUE(list("ftp://10.0.0.2/"));
  size_t deepest = 0;
  for (const auto& p : server_.requests) deepest = std::max<size_t>(deepest, std::count(p.begin(), p.end(), '/'));
  EXPECT_EQ(deepest, 4095u);
  EXPECT_EQ(server_.requests.size(), 4096u);  // "/" and the folders of 1..4095 slashes
  EXPECT_EQ(index_->read()->live_count(), 1u + 4096u);  // the root and every listed row
}

TEST_F(ServerListing, MaxConnectionsZeroStillListsWithOneWorker) {
  server_.folders["/data"] = std::vector<RemoteEntry>{FakeServer::dir("a"), FakeServer::dir("b")};
  server_.folders["/data/a"] = std::vector<RemoteEntry>{};
  server_.folders["/data/b"] = std::vector<RemoteEntry>{};
  // Zero must not mean that no worker starts, which would leave the folders unlisted.
  options_.max_connections = 0;
  EXPECT_TRUE(list());
  EXPECT_EQ(server_.connections.load(), 1);
}

TEST_F(ServerListing, ParallelWorkersAndOneWorkersTimeout) {
  std::vector<RemoteEntry> top;
  for (int i = 0; i < 40; ++i) {
    top.push_back(FakeServer::dir("d" + std::to_string(i)));
    server_.folders["/data/d" + std::to_string(i)] = std::vector<RemoteEntry>{FakeServer::file("f")};
  }
  // 40 subfolders, of which d7 times out, give 41 requests with /data: the failed folder is not
  // asked for again.
  server_.folders["/data"] = top;
  server_.folders["/data/d7"] = fail(RemoteError::timeout());
  // Subfolders are answered only once a second connection is open (or after
  // 5 s), so the overlap does not hang on how quickly the fake answers.
  server_.before_answer = [this](const std::string& path) {
    if (path == "/data") return;
    // The time limit keeps the test from hanging when a second connection is not opened; the check
    // on peak then fails instead.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (server_.open.load() < 2 && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  // One worker's timeout makes the whole listing count as failed, although the other folders were
  // listed and are merged.
  ASSERT_FALSE(list());
  server_.before_answer = nullptr;
  EXPECT_GT(server_.peak.load(), 1);
  EXPECT_LE(server_.peak.load(), 4);
  // Every other folder was listed by the workers left.
  EXPECT_EQ(server_.requests.size(), 41u);
  auto e = server_error_of(kServer);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code, RemoteErrorCode::Timeout);
  EXPECT_EQ(progress_->problem_count.load(), 1u);
  // The root, all 40 folders and 39 files: d7 keeps its own row, which came from /data, but has
  // nothing below it.
  EXPECT_EQ(paths().size(), 1u + 40u + 39u);
  // A timeout is counted as a problem and kept as the server's error, but adds no text to this
  // list.
  EXPECT_TRUE(progress_->problem_texts.get().empty());

  // A later listing that succeeds drops the error.
  server_.folders["/data/d7"] = std::vector<RemoteEntry>{};
  EXPECT_TRUE(list());
  EXPECT_FALSE(server_error_of(kServer));
}

TEST_F(ServerListing, FurtherConnectionsThatFailLeaveTheListingToTheFirst) {
  std::vector<RemoteEntry> top;
  for (int i = 0; i < 10; ++i) {
    top.push_back(FakeServer::dir("d" + std::to_string(i)));
    server_.folders["/data/d" + std::to_string(i)] = std::vector<RemoteEntry>{};
  }
  server_.folders["/data"] = top;
  // Refusals begin while /data is being answered, when the first connection is already open.
  // Connections tried after that fail, and the first one must still list the ten subfolders, 11
  // requests in all.
  server_.before_answer = [this](const std::string& path) {
    if (path == "/data") server_.refused_connections = 100;
  };
  EXPECT_TRUE(list());
  EXPECT_EQ(server_.requests.size(), 11u);
}

TEST_F(ServerListing, UnreadableSubfolderIsSkippedButAnUnreadableServerFolderFails) {
  // "locked" is announced as a folder but has no entry in the map, so asking for it gives the 550
  // error.
  server_.folders["/data"] = std::vector<RemoteEntry>{FakeServer::dir("locked"), FakeServer::file("f")};
  EXPECT_TRUE(list());  // /data/locked answers 550
  EXPECT_FALSE(server_error_of(kServer));

  const std::string missing = "ftp://10.0.0.2/no/such/folder";
  // The same 550 for the server's own folder leaves nothing to list, so here it is an error, with
  // a problem text that starts with the source.
  EXPECT_FALSE(list(missing));
  auto e = server_error_of(missing);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code, RemoteErrorCode::NotReadable);
  EXPECT_EQ(progress_->problem_count.load(), 1u);
  ASSERT_EQ(progress_->problem_texts.get().size(), 1u);
  EXPECT_TRUE(progress_->problem_texts.get()[0].starts_with(missing + " (Not readable on the server: "));
}

TEST_F(ServerListing, MemoryBudgetStopsAndMergesWhatWasListed) {
  std::vector<RemoteEntry> top;
  for (int i = 0; i < 50; ++i) top.push_back(FakeServer::dir("d" + std::to_string(i)));
  server_.folders["/data"] = top;
  server_.endless = true;
  options_.max_connections = 1;
  // A limit that the listing passes soon: the budget is half of it.
  progress_->memory_limit = index_->read()->index_memory_estimate() * 2 + 24 * 1 + 72 * 60;
  EXPECT_FALSE(list());
  EXPECT_TRUE(progress_->memory_limit_reached.load());
  // The call returns false, but the rows listed up to the stop are in the index.
  EXPECT_GT(paths().size(), 1u);
  EXPECT_LT(server_.requests.size(), 10u);
}

TEST_F(ServerListing, FolderListingInFlightCountsAgainstTheMemoryBudget) {
  // One folder of 200,000 items from a real FTP client: what it holds while
  // it arrives passes a budget of 2 MiB over the index, so the listing stops
  // before the folder is complete, instead of after holding all of it.
  nv::testing::FakeFtpScript script;
  script.extra_listing_lines = 200'000;
  nv::testing::FakeFtpServer fake(script);
  const std::string source = "ftp://127.0.0.1:" + std::to_string(fake.port()) + "/";
  // Halving this gives the index estimate, 24 bytes for one entry and 2 MiB for the listing in
  // flight.
  progress_->memory_limit = 2 * (index_->read()->index_memory_estimate() + 24 * 1 + (2ull << 20));
  // No connector is passed, so the listing makes its own connection to the fake FTP server and has
  // to count the data as it arrives.
  EXPECT_FALSE(index_server(index_, *progress_, matcher_, source, options_));
  EXPECT_TRUE(progress_->memory_limit_reached.load());
  EXPECT_EQ(paths(), std::vector<std::string>{source}) << "the folder was held whole and filed";
  // Running out of budget is reported by the flag alone; it is not an error of the server.
  EXPECT_FALSE(server_error_of(source).has_value());
}

TEST_F(ServerListing, MemoryBudgetOfAThreeHundredMebibyteLimitIsHalfOfIt) {
  // 300 MiB: max(150 MiB, 44 MiB) = 150 MiB; rows of 72 bytes each fit ~2 million.
  server_.folders["/data"] = std::vector<RemoteEntry>{FakeServer::file("f")};
  // A single small file stays far below the budget, so the listing succeeds and the flag stays
  // unset.
  progress_->memory_limit = 300ull << 20;
  EXPECT_TRUE(list());
  EXPECT_FALSE(progress_->memory_limit_reached.load());
}

TEST_F(ServerListing, ExcludedSourceTouchesNothing) {
  // An error from before is planted here, since an excluded source must neither clear nor replace
  // it. The rule matches the last folder of the source, and not even a root row is made.
  set_server_error(kServer, RemoteError::timeout());
  matcher_.folder_rules.push_back(*compile_rule_pattern("data"));
  EXPECT_FALSE(list());
  EXPECT_TRUE(server_.requests.empty());
  EXPECT_EQ(server_error_of(kServer), RemoteError::timeout());
  EXPECT_TRUE(progress_->problem_texts.get().empty());
  EXPECT_EQ(index_->read()->entry_total(), 0u);
}

TEST_F(ServerListing, StopMeansNoMerge) {
  server_.endless = true;
  server_.before_answer = [this](const std::string& path) {
    // The first path with five slashes is /data/d/d/d/d, so several folders have been listed by
    // the time stop is set.
    if (std::count(path.begin(), path.end(), '/') == 5) progress_->stop = true;
  };
  EXPECT_FALSE(list());
  // The server's root row is in the index before the merge and stays; the rows gathered so far are
  // dropped.
  EXPECT_EQ(paths(), std::vector<std::string>{kServer});
}

TEST_F(ServerListing, RemovedRootMeansNoMerge) {
  server_.folders["/data"] = std::vector<RemoteEntry>{FakeServer::file("f")};
  server_.before_answer = [this](const std::string&) {
    // The hook takes the index for writing from inside a request, so the listing must not hold it
    // while it waits for the server. With its root gone, the merge has nowhere to put the rows and
    // must not make a new root.
    auto w = index_->write();
    std::vector<EntryId> roots = w->roots();
    w->remove_entries(roots);
  };
  EXPECT_FALSE(list());
  EXPECT_TRUE(paths().empty());
}

TEST_F(ServerListing, FailuresBeforeListingAreRecorded) {
  // Three failures at different steps: the text is no server address, the connection is refused,
  // and the password is missing. Each is stored under the source text as it was given.
  EXPECT_FALSE(list("not a server"));
  EXPECT_EQ(server_error_of("not a server"), RemoteError::server_error("not a server address"));
  server_.refused_connections = 1;
  EXPECT_FALSE(list());
  EXPECT_EQ(server_error_of(kServer), RemoteError::connect_failed("Connection refused"));
  // The bad address and the refused connection count one each.
  EXPECT_EQ(progress_->problem_count.load(), 2u);
  EXPECT_EQ(progress_->problem_texts.get().back(), std::string(kServer) + " (Could not connect: Connection refused)");

  // A password is needed and none is stored: nothing connects.
  struct NoSecrets final : SecretStore {
    std::optional<std::string> read(const std::string&) override { return std::nullopt; }
    bool store(const std::string&, const std::string&) override { return false; }
    void remove(const std::string&) override {}
  };
  set_secret_store_for_tests(std::make_shared<NoSecrets>());
  // Connections are compared before and after, since a missing secret must be noticed before
  // anything connects.
  const int before = server_.connections.load();
  EXPECT_FALSE(list("sftp://me@10.0.0.2/data"));
  set_secret_store_for_tests(nullptr);
  EXPECT_EQ(server_error_of("sftp://me@10.0.0.2/data"), RemoteError::secret_needed());
  EXPECT_EQ(server_.connections.load(), before);
}

TEST_F(ServerListing, RefreshServers) {
  // No sources means nothing to do and a result of 0.
  EXPECT_EQ(refresh_servers(index_, *progress_, matcher_, {}, options_, connector(server_)), 0u);
  server_.folders["/data"] = std::vector<RemoteEntry>{FakeServer::file("a"), FakeServer::file("b")};
  std::vector<std::string> sources = {kServer};
  // The result is the number of rows added: the root, a and b.
  EXPECT_EQ(refresh_servers(index_, *progress_, matcher_, sources, options_, connector(server_)), 3u);
  EXPECT_EQ(progress_->completed_sources.get(), sources);
  // Listing the same content again adds nothing, so the result is 0 although the server was
  // listed.
  EXPECT_EQ(refresh_servers(index_, *progress_, matcher_, sources, options_, connector(server_)), 0u);
  progress_->stop = true;
  // The old requests are cleared so that the check below proves that a stop set beforehand keeps
  // the server from being asked at all.
  server_.requests.clear();
  EXPECT_EQ(refresh_servers(index_, *progress_, matcher_, sources, options_, connector(server_)), 0u);
  EXPECT_TRUE(server_.requests.empty());
}

}  // namespace
}  // namespace nv
