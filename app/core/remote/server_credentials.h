#pragma once
// Server secrets (passwords and key passphrases), the one secret a server
// connection may need, and the list of servers saved since the settings were
// last applied.
//
// Secrets never go into the settings file. They live in the desktop's
// credential store (the Secret Service, through libsecret) under the service
// "Nelvo Find" and one account per scheme, user, host and port
// ("sftp://user@host:22"): servers that differ only in their folder share one
// secret. When the store refuses a secret it is kept in memory instead
// (memory_secrets) until the program ends, so a system without a usable store
// still connects.
//
// Threads: reading may happen on any thread (the window's connection test,
// listing and download workers); storing and deleting on the window's thread.
// memory_secrets is locked only around its own map; the credential store is
// called with that lock released. The store seam (SecretStore) is replaced by
// tests.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/remote/remote_error.h"
#include "core/remote/server_path.h"

namespace nv {

// Scheme "://" escaped-user "@" host-text ":" port, "@" and port always written.
std::string server_secret_account(const ServerRecord& record);

// The credential store as the program uses it: one secret per account of the
// service "Nelvo Find".
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // Any failure (no store, no entry) gives nothing.
  virtual std::optional<std::string> read(const std::string& account) = 0;
  // True when the store kept the secret.
  virtual bool store(const std::string& account, const std::string& secret) = 0;
  // Failures are ignored.
  virtual void remove(const std::string& account) = 0;
};

// The Secret Service over D-Bus (libsecret).
std::shared_ptr<SecretStore> secret_service_store();
// Replaces the store the functions below use; nullptr goes back to the
// Secret Service. Tests also clear memory_secrets with clear_memory_secrets().
void set_secret_store_for_tests(std::shared_ptr<SecretStore> store);
void clear_memory_secrets_for_tests();

// memory_secrets first, then the store.
std::optional<std::string> read_server_secret(const std::string& account);
// Into the store exactly as typed. Success drops the in-memory copy and gives
// false; a refusal keeps the secret in memory (replacing an earlier one) and
// gives true: the secret is then known only until the program ends.
bool store_server_secret(const std::string& account, const std::string& secret);
// Drops the in-memory copy, then the store's entry (failures ignored).
void delete_server_secret(const std::string& account);

// The secret a connection to this server needs: the store is always asked.
// FTP and FTPS with no user or "anonymous" (any case): the secret if there is
// one, else none. SFTP with a key file (non-blank): the passphrase if there is
// one, else none. Every other server needs one: without it, SecretNeeded.
RemoteResult<std::optional<std::string>> server_credentials(const ServerRecord& record);

// The server form notes each saved server's path text (once until taken);
// applying the settings takes them all, in first-noted order.
void note_saved_server_path(const std::string& server_path_text);
std::vector<std::string> take_saved_server_paths();

}  // namespace nv
