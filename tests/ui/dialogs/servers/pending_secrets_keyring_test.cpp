// The secrets typed in server forms reach a real credential store only when
// the owner applies: gnome-keyring on a private D-Bus, read back from the
// outside with secret-tool.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "core/remote/server_credentials.h"
#include "core/remote/test_process.h"
#include "support/private_keyring.h"
#include "support/spawn.h"
#include "support/temp_dir.h"
#include "ui/dialogs/servers/server_form_model.h"

namespace nv {
namespace {

ServerRecord ftps(std::string host, std::string folder) {
  ServerRecord r;
  r.protocol = ServerProtocol::Ftps;
  r.host = std::move(host);
  r.port = 21;
  r.user = "u";
  r.folder = std::move(folder);
  return r;
}

// What the keyring holds for `account`, asked through secret-tool.
std::optional<std::string> keyring_secret(const std::string& account, const std::string& folder) {
  // The answer comes back through a file in the keyring's own folder, because the tool prints the
  // secret on its standard output.
  const std::string out = folder + "/lookup.out";
  testing::SpawnOptions options;
  options.argv = {"secret-tool", "lookup", "service", "Nelvo Find", "account", account};
  options.stdout_file = out;
  const pid_t pid = testing::spawn_process(options);
  // A failed spawn, a non-zero exit and an absent secret all give nullopt. The nullopt check for
  // "gone" therefore means something only because lookups of other accounts succeed right beside
  // it.
  if (pid < 0 || testing::wait_process(pid) != 0) return std::nullopt;
  return testing::read_text_file(out);
}

class PendingSecretsKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access("/usr/bin/secret-tool", X_OK) != 0) GTEST_SKIP() << "secret-tool (libsecret-tools) is not installed";
    if (!keyring.unavailable().empty()) GTEST_SKIP() << keyring.unavailable();
    set_secret_store_for_tests(nullptr);
    clear_memory_secrets_for_tests();
    // Called to empty the list, with the result dropped: the test compares the saved paths
    // exactly, so a leftover path would fail it.
    take_saved_server_paths();
    // The service comes up shortly after the daemon starts.
    bool up = false;
    // At most 100 tries with 100 ms between them, so about ten seconds of sleeping before the test
    // gives up and shows the daemon's log.
    for (int i = 0; i < 100 && !up; ++i) {
      // A false return means the keyring took the secret; true means it did not, hence the
      // negation. The memory copies are wiped after each try so that no probe stays behind there.
      up = !store_server_secret("probe", "probe");
      clear_memory_secrets_for_tests();
      if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(up) << keyring.log();
    delete_server_secret("probe");
  }
  void TearDown() override {
    clear_memory_secrets_for_tests();
    take_saved_server_paths();
  }

  testing::PrivateKeyring keyring;
};

TEST_F(PendingSecretsKeyring, StoredOnApplyOnlyForTheAppliedServers) {
  const ServerRecord a = ftps("a", "/");
  const ServerRecord a2 = ftps("a", "/second");  // the same account as a
  const ServerRecord b = ftps("b", "/");
  const ServerRecord gone = ftps("gone", "/");    // removed before the apply
  const std::string account_a = server_secret_account(a);
  // This goes straight to the keyring, as the baseline that both the cancelled and the not yet
  // applied secrets must leave untouched.
  ASSERT_FALSE(store_server_secret(account_a, "working"));

  // A cancelled window drops its pending secrets: the working one stays.
  PendingSecrets pending;
  pending.by_account[account_a] = SecretText("typed then cancelled");
  pending.clear();
  EXPECT_EQ(keyring_secret(account_a, keyring.folder()), "working");

  // Pending secrets are keyed by account, so this one entry serves both a and a2, which differ
  // only in their folder.
  pending.by_account[account_a] = SecretText("new a");
  pending.by_account[server_secret_account(b)] = SecretText("b's");
  pending.by_account[server_secret_account(gone)] = SecretText("never stored");
  pending.saved_paths = {server_path_text(a2), server_path_text(b), server_path_text(gone)};
  EXPECT_EQ(keyring_secret(account_a, keyring.folder()), "working") << "nothing is stored before the apply";

  // "gone" has a pending secret and a saved path but is absent here, so the apply must drop both.
  const std::vector<ServerRecord> applied = {a, a2, b};
  EXPECT_FALSE(store_pending_secrets(pending, applied)) << "the keyring holds them, not memory";
  EXPECT_EQ(keyring_secret(account_a, keyring.folder()), "new a");
  EXPECT_EQ(keyring_secret(server_secret_account(a2), keyring.folder()), "new a");
  EXPECT_EQ(keyring_secret(server_secret_account(b), keyring.folder()), "b's");
  EXPECT_EQ(keyring_secret(server_secret_account(gone), keyring.folder()), std::nullopt);
  // a is applied too, but its path was not among the saved ones. The result is the saved paths
  // that were also applied, in their saved order.
  EXPECT_EQ(take_saved_server_paths(), (std::vector<std::string>{server_path_text(a2), server_path_text(b)}));
  EXPECT_TRUE(pending.by_account.empty());

  delete_server_secret(account_a);
  delete_server_secret(server_secret_account(b));
}

}  // namespace
}  // namespace nv
