/*
 * Keeps one secret per server account in the desktop's credential store, with a process-wide map
 * in memory as the fallback. Storing and deleting update both places, so a stale copy in the map
 * can't hide a newer stored secret. server_credentials builds the account text, looks the secret
 * up through read_server_secret and decides whether the connection may go ahead without one. The
 * mutex in CredentialState isn't recursive and current_store locks it, so a caller must release it
 * before asking for the store.
 */
#include "core/remote/server_credentials.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "core/base/text.h"

namespace nv {

namespace {

constexpr const char* kService = "Nelvo Find";

const SecretSchema* secret_schema() {
  static const SecretSchema schema = {
      "com.nelvo.nvfind.ServerSecret",
      SECRET_SCHEMA_NONE,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

class SecretServiceStore final : public SecretStore {
 public:
  std::optional<std::string> read(const std::string& account) override {
    GError* error = nullptr;
    // libsecret reads the attribute names and values as a variable argument list up to the closing
    // nullptr. A null result means no entry or an error; both give nullopt, so the error is only
    // freed.
    gchar* secret = secret_password_lookup_sync(secret_schema(), nullptr, &error, "service", kService, "account",
                                                account.c_str(), nullptr);
    if (error != nullptr) g_error_free(error);
    if (secret == nullptr) return std::nullopt;
    // The result belongs to the caller and is copied before secret_password_free wipes and
    // releases it.
    std::string out(secret);
    secret_password_free(secret);
    return out;
  }

  bool store(const std::string& account, const std::string& secret) override {
    GError* error = nullptr;
    const std::string label = fmt::format("{}: {}", kService, account);
    const gboolean ok =
        secret_password_store_sync(secret_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr,
                                   &error, "service", kService, "account", account.c_str(), nullptr);
    if (error != nullptr) g_error_free(error);
    return ok == TRUE;
  }

  void remove(const std::string& account) override {
    GError* error = nullptr;
    secret_password_clear_sync(secret_schema(), nullptr, &error, "service", kService, "account", account.c_str(),
                               nullptr);
    if (error != nullptr) g_error_free(error);
  }
};

struct CredentialState {
  std::mutex mu;
  std::shared_ptr<SecretStore> store_override;
  std::map<std::string, std::string> memory_secrets;
  std::vector<std::string> saved_paths;
};

CredentialState& state() {
  static CredentialState s;
  return s;
}

std::shared_ptr<SecretStore> current_store() {
  {
    std::lock_guard lk(state().mu);
    // The returned shared_ptr keeps the store alive during the caller's call even if a test
    // replaces it meanwhile.
    if (state().store_override) return state().store_override;
  }
  return secret_service_store();
}

}  // namespace

std::string server_secret_account(const ServerRecord& record) {
  return fmt::format("{}://{}@{}:{}", server_scheme_text(record.protocol), escape_server_user(record.user),
                     server_host_text(record.host), record.port);
}

std::shared_ptr<SecretStore> secret_service_store() {
  static const std::shared_ptr<SecretStore> store = std::make_shared<SecretServiceStore>();
  return store;
}

void set_secret_store_for_tests(std::shared_ptr<SecretStore> store) {
  std::lock_guard lk(state().mu);
  state().store_override = std::move(store);
}

void clear_memory_secrets_for_tests() {
  std::lock_guard lk(state().mu);
  state().memory_secrets.clear();
}

std::optional<std::string> read_server_secret(const std::string& account) {
  {
    std::lock_guard lk(state().mu);
    auto it = state().memory_secrets.find(account);
    if (it != state().memory_secrets.end()) return it->second;
  }
  return current_store()->read(account);
}

bool store_server_secret(const std::string& account, const std::string& secret) {
  const bool stored = current_store()->store(account, secret);
  std::lock_guard lk(state().mu);
  if (stored) {
    // Without this erase, a secret kept after an earlier refusal would go on winning in
    // read_server_secret.
    state().memory_secrets.erase(account);
    return false;
  }
  state().memory_secrets.insert_or_assign(account, secret);
  return true;
}

void delete_server_secret(const std::string& account) {
  {
    std::lock_guard lk(state().mu);
    state().memory_secrets.erase(account);
  }
  current_store()->remove(account);
}

RemoteResult<std::optional<std::string>> server_credentials(const ServerRecord& record) {
  std::optional<std::string> secret = read_server_secret(server_secret_account(record));
  const bool ftp = record.protocol == ServerProtocol::Ftp || record.protocol == ServerProtocol::Ftps;
  // An empty optional counts as success here: FTP user "Anonymous" without a secret gets nullopt
  // and no error, while user "backup" falls through to secret_needed.
  if (ftp && (record.user.empty() || iequals_ascii(record.user, "anonymous"))) return secret;
  if (record.protocol == ServerProtocol::Sftp && !trim_white_space(record.key_file).empty()) return secret;
  if (!secret) return fail(RemoteError::secret_needed());
  return secret;
}

void note_saved_server_path(const std::string& server_path_text) {
  std::lock_guard lk(state().mu);
  auto& paths = state().saved_paths;
  if (std::find(paths.begin(), paths.end(), server_path_text) == paths.end()) paths.push_back(server_path_text);
}

std::vector<std::string> take_saved_server_paths() {
  std::lock_guard lk(state().mu);
  // Taking and emptying happen under one lock, so a path noted at the same moment lands either in
  // this result or in the next.
  return std::exchange(state().saved_paths, {});
}

}  // namespace nv
