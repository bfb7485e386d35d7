// Server secrets in a real Secret Service: gnome-keyring on a private D-Bus
// session bus that the test starts, and no store at all.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/remote/server_credentials.h"
#include "support/private_keyring.h"
#include "support/temp_dir.h"
#include "test_process.h"

namespace nv {
namespace {

using testing::PrivateKeyring;

// Set once a test of this process has pointed the client at a bus: the client
// keeps its first connection for the life of the process (ctest runs every
// test in a process of its own).
bool g_bus_chosen = false;

// Both tests use the real store; memory_secrets is cleared around each.
class SecretService : public ::testing::Test {
 protected:
  void SetUp() override {
    set_secret_store_for_tests(nullptr);
    clear_memory_secrets_for_tests();
  }
  void TearDown() override { clear_memory_secrets_for_tests(); }
};

TEST_F(SecretService, WithoutAStoreSecretsLiveInMemoryUntilTheProgramEnds) {
  nv::testing::TempDir dir("nvfind-nobus");
  if (g_bus_chosen) GTEST_SKIP() << "another test of this process chose the bus already; run it alone";
  g_bus_chosen = true;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir / "no-bus").c_str(), 1);
  const std::string account = "sftp://me@host:22";
  EXPECT_FALSE(read_server_secret(account));
  EXPECT_TRUE(store_server_secret(account, "kept in memory"));
  EXPECT_EQ(read_server_secret(account), "kept in memory");
  ServerRecord r;
  r.host = "host";
  r.user = "me";
  r.port = 22;
  EXPECT_EQ(*server_credentials(r), "kept in memory");
  delete_server_secret(account);
  EXPECT_FALSE(read_server_secret(account));
}

TEST_F(SecretService, GnomeKeyringKeepsOneSecretPerAccount) {
  if (g_bus_chosen) GTEST_SKIP() << "another test of this process chose the bus already; run it alone";
  g_bus_chosen = true;
  PrivateKeyring keyring;
  if (!keyring.unavailable().empty()) GTEST_SKIP() << keyring.unavailable();
  const std::string a = "sftp://me@host:22";
  const std::string b = "ftps://me@host:21";
  // The service comes up shortly after the daemon starts.
  bool stored = false;
  for (int i = 0; i < 100 && !stored; ++i) {
    stored = !store_server_secret(a, "first secret");
    if (!stored) {
      clear_memory_secrets_for_tests();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ASSERT_TRUE(stored) << keyring.log();
  EXPECT_FALSE(store_server_secret(b, " other\tsecret "));
  EXPECT_EQ(read_server_secret(a), "first secret");
  EXPECT_EQ(read_server_secret(b), " other\tsecret ");
  EXPECT_FALSE(store_server_secret(a, "replaced"));
  EXPECT_EQ(read_server_secret(a), "replaced");
  delete_server_secret(a);
  EXPECT_FALSE(read_server_secret(a));
  EXPECT_EQ(read_server_secret(b), " other\tsecret ");
  delete_server_secret(b);
}

}  // namespace
}  // namespace nv
