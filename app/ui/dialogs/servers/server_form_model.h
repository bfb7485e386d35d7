#pragma once
// The server form (add or edit one server) and the server list it saves into,
// as plain data and functions: tests drive them without a frame, the window
// code only draws them.
//
// Secrets: the password or key passphrase typed in the form lives in a
// SecretText (a fixed buffer, overwritten with zeros when it is dropped or
// cleared). Save does not store it: it goes into the owner's PendingSecrets
// (account -> secret), and the owner stores it with store_pending_secrets()
// only when it applies its settings, so a cancelled Preferences window leaves
// the credential store untouched and never overwrites a working password.
//
// The connection test runs on a thread of its own (started through an
// injected starter) and answers through a one-answer slot that the form polls
// every frame. Dropping the slot (closing the form, a newer test) drops the
// answer.
//
// Threads: everything here runs on the window's thread, except the body of
// the test thread, which shares only its slot and its own copies.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/actions/file_chooser.h"
#include "core/base/one_answer.h"
#include "core/remote/remote_error.h"
#include "core/remote/remote_source.h"
#include "core/remote/server_path.h"

namespace nv {

// A secret in a fixed buffer that ImGui edits in place (it never reallocates,
// so no copy of the typed text is left behind in freed memory). Zeroed on
// clear() and on destruction.
class SecretText {
 public:
  static constexpr std::size_t kCapacity = 512;  // bytes, the closing zero included

  SecretText() = default;
  explicit SecretText(std::string_view text) { assign(text); }
  SecretText(const SecretText&) = default;
  SecretText& operator=(const SecretText&) = default;
  ~SecretText() { clear(); }

  // Longer texts are cut at kCapacity - 1 bytes.
  void assign(std::string_view text);
  // Adds `text` at the end when it fits whole; false (nothing added) otherwise.
  bool append(std::string_view text);
  // Takes the last UTF-8 character away (its bytes zeroed).
  void erase_last_char();
  // The number of UTF-8 characters (what the masked field shows as bullets).
  std::size_t char_count() const;
  void clear();
  std::string_view view() const;
  bool empty() const { return buf_[0] == '\0'; }
  char* data() { return buf_.data(); }
  std::size_t capacity() const { return buf_.size(); }

 private:
  std::array<char, kCapacity> buf_{};
};

// What a test gives: the number of items in the server's folder, or why not.
using ServerTestResult = RemoteResult<std::uint64_t>;
using ServerTestSlot = SharedAnswer<ServerTestResult>;

struct ServerForm {
  ServerTestSlot pending_test;  // set while a test runs; null otherwise
  std::string host;
  std::string port_text = "22";
  std::string user;
  std::string folder = "/";
  std::string key_file;
  SecretText secret;  // empty: keep the stored secret
  std::string trusted_fingerprint;
  std::string status;
  std::optional<std::string> seen_fingerprint;
  bool key_changed = false;                // seen_fingerprint differs from a confirmed SSH key
  std::optional<std::string> edited_path;  // absent when adding
  std::uint8_t sign_in = 0;                // 0 password, 1 key file (SFTP only)
  ServerProtocol protocol = ServerProtocol::Sftp;
  // "Browse..." waiting for the desktop's file chooser. It belongs to this
  // form: a closed or reopened form drops it, and its answer with it.
  std::shared_ptr<ChooserRequest> browse;
};

// The form as "Add server..." opens it.
ServerForm server_form_for_add();
// The form as the edit button opens it for `record`.
ServerForm server_form_for_edit(const ServerRecord& record);

// The record the form describes, or the translated message of its first fault.
// Refuses what would not come back from the settings file: a line break or
// TAB in the host, user, folder or key file, and a host whose server path
// text does not parse back to the same record.
std::variant<ServerRecord, std::string> validate_server_form(const ServerForm& form);

// Choosing another protocol: a port left at the old default becomes the new
// default; trust and a seen fingerprint are cleared.
void set_server_protocol(ServerForm& form, ServerProtocol protocol);
// Any edit of the Server field: a confirmed fingerprint belongs to the old host.
void server_host_edited(ServerForm& form);

// Puts a test's answer into the form: the count or the error as `status`;
// an unconfirmed key or certificate also as `seen_fingerprint`.
void apply_server_test_result(ServerForm& form, const ServerTestResult& result);

// "Browse...": asks `chooser` for the key file, unless a request is waiting.
void start_key_file_browse(ServerForm& form, FileChooser& chooser, std::string parent_window,
                           std::function<void()> on_answer);

// Once per frame: takes the chooser's answer when it has arrived. A chosen
// path replaces the key file when it can be stored (valid UTF-8, no line
// break or TAB), else "Choose the key file" goes to `status` and the key file
// stays; a cancel changes nothing; an unavailable chooser's message goes to
// `status`.
void take_key_file_answer(ServerForm& form);

// Save is offered when the form validates and, for SFTP, a key is trusted:
// when server_save_blocked_reason gives nothing.
bool server_save_enabled(const ServerForm& form);

// Why Save is off, translated: the form's first refusal, else for SFTP
// "Test the connection to confirm the server key before saving.". Empty
// while Save is offered.
std::string server_save_blocked_reason(const ServerForm& form);

// Secrets typed in saved forms, waiting for the owner to apply its settings,
// and the path texts of the servers saved meanwhile.
struct PendingSecrets {
  std::map<std::string, SecretText, std::less<>> by_account;
  std::vector<std::string> saved_paths;  // each once, in first-saved order

  void clear() {
    by_account.clear();
    saved_paths.clear();
  }
};

// Save: validates again (a failure goes to `status`, nullopt), moves a typed
// secret into `pending` (replacing one of the same account) and wipes it
// from the form, and notes the server's path text in `pending`.
std::optional<ServerRecord> save_server_form(ServerForm& form, PendingSecrets& pending);

// Removes every record whose server path text is `path_text`, keeping the
// order of the others.
void remove_server_by_path(std::vector<ServerRecord>& servers, std::string_view path_text);

// Puts a saved record into the owner's list: the edited server and any other
// with the same path text go, the record is appended at the end.
void put_saved_server(std::vector<ServerRecord>& servers, const std::optional<std::string>& edited_path,
                      const ServerRecord& record);

// Stores one secret; true when it is held only in memory (store_server_secret).
using StoreSecretFn = std::function<bool(const std::string& account, const std::string& secret)>;

// Called by the owner right before it applies `applied`: stores each pending
// secret whose account belongs to one of the applied servers, notes the saved
// path texts of applied servers (note_saved_server_path), then wipes
// `pending`. True when any secret is held only in memory (the owner then
// shows no_credential_store_notice()).
bool store_pending_secrets(PendingSecrets& pending, std::span<const ServerRecord> applied,
                           const StoreSecretFn& store);
bool store_pending_secrets(PendingSecrets& pending, std::span<const ServerRecord> applied);

std::string no_credential_store_notice();

// --- The server list, as its owner (Preferences, the setup window) holds it ---

// What the owner keeps for the list and its form, passed every frame.
struct ServerListOwner {
  std::vector<ServerRecord>& servers;
  std::optional<ServerForm>& form;  // empty: closed
  std::string& notice;              // shown below the list
  PendingSecrets& pending;
};

// "Add server..." and the edit button: open the form only while it is closed
// (an open form stays as it is). True when it was opened.
bool open_server_form_for_add(ServerListOwner& owner);
bool open_server_form_for_edit(ServerListOwner& owner, std::size_t index);

// The remove button: the server at `index` goes, the others keep their order.
// Its secret is not touched (applying the settings deletes unused ones).
void remove_server_at(ServerListOwner& owner, std::size_t index);

// The small line under a server: the message of its last listing error, or
// empty after a clean listing.
std::string server_list_error_line(const ServerRecord& record);

// Save pressed in the owner's form: the record goes into the list, the
// notice is emptied (a store refusal is only known when the owner applies),
// and the form closes. A form that does not validate stays open with the
// message in its status. True when saved.
bool save_server_form_into(ServerListOwner& owner);

// --- The connection test ---

// Connects, lists the record's folder and gives the number of items.
using ServerTestConnect = std::function<ServerTestResult(const ServerRecord& record,
                                                         const std::optional<std::string>& secret,
                                                         const RemoteOptions& options)>;
// Starts `body` on a thread of its own; the system's reason when it cannot.
using ServerTestThreadStarter = std::function<std::optional<std::string>(std::function<void()> body)>;

struct ServerTestHooks {
  ServerTestConnect connect;     // test_server_connection by default
  ServerTestThreadStarter start_thread;    // a detached std::thread by default
  std::function<void()> repaint; // asks for a frame after the answer; may be empty
};

ServerTestHooks default_server_test_hooks(std::function<void()> repaint);

// connect_server, list the record's folder, close; the number of items.
ServerTestResult test_server_connection(const ServerRecord& record, const std::optional<std::string>& secret,
                                        const RemoteOptions& options);

// "Test" and "Trust and test again": validates (a failure goes to `status`),
// then starts a test with a fresh slot, replacing any running one. The secret
// is the typed one, else the pending one, else the stored one, read on the
// test thread. A thread that cannot start leaves no test running and puts
// the system's reason into `status`.
void start_server_test(ServerForm& form, const PendingSecrets& pending, const ServerTestHooks& hooks);

// Once per frame: takes a test's answer when it has arrived.
void poll_server_test(ServerForm& form);

// "Trust and test again": the seen fingerprint becomes the trusted one.
void trust_seen_fingerprint(ServerForm& form, const PendingSecrets& pending, const ServerTestHooks& hooks);

}  // namespace nv
