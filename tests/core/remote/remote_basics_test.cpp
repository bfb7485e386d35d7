// Local-network addresses, error messages, secrets and the saved-server list.
#include <gtest/gtest.h>

#include <map>

#include "core/remote/remote_error.h"
#include "core/remote/remote_source.h"
#include "core/remote/server_credentials.h"

namespace nv {
namespace {

TEST(LocalNetworkAddress, Table) {
  for (const char* local : {"10.0.0.1", "100.64.0.1", "100.127.255.255", "172.16.0.1", "172.31.255.255",
                            "169.254.1.1", "127.8.8.8", "192.168.0.1", "::1", "fe80::1", "febf::1", "fd12::1",
                            "fc00::1", "::ffff:192.168.0.1"})
    EXPECT_TRUE(is_local_network_address(std::string_view(local))) << local;
  for (const char* other : {"100.128.0.1", "100.63.255.255", "172.32.0.1", "172.15.0.1", "169.253.1.1",
                            "192.169.0.1", "fec0::1", "0.0.0.0", "::", "::2", "::ffff:8.8.8.8", "8.8.8.8",
                            "::10.0.0.1", "2001:db8::1", "not an address", "localhost"})
    EXPECT_FALSE(is_local_network_address(std::string_view(other))) << other;
}

// The size in the last file_too_large cases is cut down to whole megabytes of 1048576 bytes:
// 268435456 gives 256, while 1048575, one byte short of a megabyte, gives 0.
TEST(RemoteErrorMessage, Table) {
  struct Case {
    RemoteError e;
    std::string want;
  } cases[] = {
      {RemoteError::plain_ftp_refused(),
       "Plain FTP is allowed only on a local network or VPN; use SFTP or FTPS for this server"},
      {RemoteError::host_not_found("nas.local"), "Server name not found: nas.local"},
      {RemoteError::connect_failed("Connection refused"), "Could not connect: Connection refused"},
      {RemoteError::timeout(), "The server did not answer in time"},
      {RemoteError::login_refused(), "The server refused the user name or password"},
      {RemoteError::secret_needed(), "Password needed: enter it in Tools > What to Index"},
      {RemoteError::new_server_key("SHA256:x"), "New server key SHA256:x: confirm it before indexing"},
      {RemoteError::server_key_changed("SHA256:y"),
       "The server key changed (SHA256:y); indexing is blocked until you confirm it"},
      {RemoteError::certificate_not_trusted("SHA256:AB"),
       "Certificate not trusted by the system (SHA256:AB): confirm it before indexing"},
      {RemoteError::key_file_unreadable("bad"), "Could not read the key file: bad"},
      {RemoteError::not_readable("[550] gone"), "Not readable on the server: [550] gone"},
      {RemoteError::file_too_large(268435456),
       "The file is larger than 256 MB; download it with a file transfer program"},
      {RemoteError::file_too_large(1048575), "The file is larger than 0 MB; download it with a file transfer program"},
      {RemoteError::server_error("boom"), "Server error: boom"},
  };
  for (const auto& c : cases) EXPECT_EQ(remote_error_message(c.e), c.want);
}

// The credential store as a map that can be told to refuse.
class MapStore final : public SecretStore {
 public:
  // Only store() looks at this flag; reads and removals go on working while it is set.
  bool refuse = false;
  std::map<std::string, std::string> entries;
  // Counts lookups that find nothing too, so a test can tell that the store was asked even when
  // the answer was empty.
  int reads = 0;
  std::optional<std::string> read(const std::string& account) override {
    ++reads;
    auto it = entries.find(account);
    if (it == entries.end()) return std::nullopt;
    return it->second;
  }
  // A refusal leaves the map untouched, so an older entry for the account would survive it.
  bool store(const std::string& account, const std::string& secret) override {
    if (refuse) return false;
    entries[account] = secret;
    return true;
  }
  void remove(const std::string& account) override { entries.erase(account); }
};

// The chosen store and the secrets kept in memory outlast a single test, so both are reset before
// and after each one. The fixture keeps its own pointer to the store to look into the map and
// switch refusal on.
class Credentials : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_shared<MapStore>();
    set_secret_store_for_tests(store_);
    clear_memory_secrets_for_tests();
  }
  void TearDown() override {
    // A null store puts the real one back, so later tests in the process do not reach this map.
    set_secret_store_for_tests(nullptr);
    clear_memory_secrets_for_tests();
  }
  std::shared_ptr<MapStore> store_;
};

// Port 0 stands for the protocol's default, so server(Sftp, "me") gets 22 and server(Ftp, "u")
// gets 21.
ServerRecord server(ServerProtocol p, std::string user, std::string folder = "/", std::uint16_t port = 0) {
  ServerRecord r;
  r.host = "nas";
  r.user = std::move(user);
  r.folder = std::move(folder);
  r.protocol = p;
  r.port = port != 0 ? port : default_server_port(p);
  return r;
}

// Unlike a server path, the account text carries the port even when it is the default, and the "@"
// even when the user is empty. The folder "/x" leaves no trace in it. Escaping the user's own ":"
// and "@" keeps them apart from the separators.
TEST_F(Credentials, AccountTexts) {
  EXPECT_EQ(server_secret_account(server(ServerProtocol::Sftp, "")), "sftp://@nas:22");
  EXPECT_EQ(server_secret_account(server(ServerProtocol::Ftps, "a:b@c", "/x", 2121)), "ftps://a%3Ab%40c@nas:2121");
  ServerRecord v6 = server(ServerProtocol::Ftp, "u");
  v6.host = "::1";
  EXPECT_EQ(server_secret_account(v6), "ftp://u@[::1]:21");
}

TEST_F(Credentials, ServersThatDifferOnlyInTheirFolderShareOneSecret) {
  ServerRecord a = server(ServerProtocol::Sftp, "me", "/a");
  ServerRecord b = server(ServerProtocol::Sftp, "me", "/b");
  // False means the store took the secret; true would mean it is held only in memory.
  EXPECT_FALSE(store_server_secret(server_secret_account(a), "one"));
  EXPECT_EQ(read_server_secret(server_secret_account(b)), "one");
  store_server_secret(server_secret_account(b), "two");
  EXPECT_EQ(*server_credentials(a), "two");
}

// There are three outcomes to tell apart: an error when a secret is required but absent, success
// holding no secret, and success holding one. FTP and FTPS need none for an empty user or for
// "anonymous" in any letter case, but the whole name must match, so "anonymous2" needs one.
TEST_F(Credentials, WhichServersNeedASecret) {
  struct Case {
    ServerRecord r;
    bool needs;
  } cases[] = {
      {server(ServerProtocol::Ftp, "ANONYMOUS"), false},
      {server(ServerProtocol::Ftps, ""), false},
      {server(ServerProtocol::Ftp, "anonymous2"), true},
      {server(ServerProtocol::Sftp, "me"), true},
  };
  for (auto& c : cases) {
    auto got = server_credentials(c.r);
    if (c.needs) {
      ASSERT_FALSE(got) << server_secret_account(c.r);
      EXPECT_EQ(got.error().code, RemoteErrorCode::SecretNeeded);
    } else {
      ASSERT_TRUE(got) << server_secret_account(c.r);
      EXPECT_FALSE(*got);
    }
  }
  // With a key file a missing secret is no error, since the key may have no passphrase; the empty
  // result lets the connection go ahead.
  ServerRecord keyed = server(ServerProtocol::Sftp, "me");
  keyed.key_file = "/home/me/.ssh/id";
  auto no_passphrase = server_credentials(keyed);
  ASSERT_TRUE(no_passphrase);
  EXPECT_FALSE(*no_passphrase);
  keyed.key_file = "  \t ";
  EXPECT_FALSE(server_credentials(keyed));  // blank: a password is needed
  // The store is asked even when no secret is needed.
  const int before = store_->reads;
  (void)server_credentials(server(ServerProtocol::Ftp, ""));
  // Compared with the count taken just before, because the cases above have already read from the
  // store.
  EXPECT_EQ(store_->reads, before + 1);
}

TEST_F(Credentials, RefusingStoreKeepsTheSecretInMemoryUntilAStoreSucceeds) {
  const std::string account = "sftp://me@nas:22";
  store_->refuse = true;
  // True reports that the secret went to memory only. Its outer spaces must come back unchanged,
  // as they may be part of the password.
  EXPECT_TRUE(store_server_secret(account, " spaced secret "));
  EXPECT_EQ(read_server_secret(account), " spaced secret ");
  EXPECT_TRUE(store_->entries.empty());
  store_->refuse = false;
  EXPECT_FALSE(store_server_secret(account, "stored"));
  // Changes the entry behind the functions' back: a memory copy that still took precedence would
  // give an older secret on the next line.
  store_->entries[account] = "changed in the store";
  EXPECT_EQ(read_server_secret(account), "changed in the store");  // the memory copy is gone
  delete_server_secret(account);
  EXPECT_FALSE(read_server_secret(account));
}

TEST(SavedServerPaths, EachOnceInOrderUntilTaken) {
  (void)take_saved_server_paths();
  // The list is shared by the whole process, which is why it is emptied before the first note. The
  // repeated path keeps its first position and is not moved to the end.
  note_saved_server_path("sftp://a/");
  note_saved_server_path("ftp://b/");
  note_saved_server_path("sftp://a/");
  EXPECT_EQ(take_saved_server_paths(), (std::vector<std::string>{"sftp://a/", "ftp://b/"}));
  EXPECT_TRUE(take_saved_server_paths().empty());
}

}  // namespace
}  // namespace nv
