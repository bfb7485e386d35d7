/*
 * Keeps the rules of the server form apart from its drawing: it turns the typed fields into a
 * checked record, tests the connection and merges the result into the owner's list. Testing and
 * saving both start from the same validation, so they work on the same record. A test runs on its
 * own thread and answers through a shared slot that the GUI thread polls each frame. A typed
 * secret moves from the form to the pending set on save, and reaches the credential store when the
 * owner applies its settings.
 */
#include "ui/dialogs/servers/server_form_model.h"

#include <string.h>  // explicit_bzero

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "core/base/text.h"
#include "core/base/unicode.h"
#include "core/base/translate.h"
#include "core/remote/connect_server.h"
#include "core/remote/server_credentials.h"
#include "core/remote/server_errors.h"
#include "ui/i18n/tr.h"

namespace nv {

namespace {

// These are translation keys, translated where they are shown. kKeyFileMessage doubles as the file
// chooser's title.
constexpr std::string_view kHostMessage = tr_key("Enter the server name or address");
constexpr std::string_view kStoreMessage = tr_key("The folder or user name contains a character that cannot be stored");
constexpr std::string_view kKeyFileMessage = tr_key("Choose the key file");
constexpr std::string_view kPortMessage = tr_key("The port must be a number from 1 to 65535");

bool has_any(std::string_view text, std::string_view chars) { return text.find_first_of(chars) != text.npos; }

constexpr std::string_view kLineBreakOrTab = "\t\n\r";

// Zeroes a string's bytes before it is dropped.
void wipe_string(std::string& s) {
  // explicit_bzero, because a compiler may drop a plain memset on memory that is not read again.
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
}

}  // namespace

// Clears first, so the tail of a longer old secret cannot follow a shorter new one and the rest of
// the buffer is the terminator. Text beyond kCapacity - 1 bytes is cut. `text` must not point into
// this object, since it would be wiped before the copy.
void SecretText::assign(std::string_view text) {
  clear();
  const std::size_t n = std::min(text.size(), kCapacity - 1);
  std::copy_n(text.data(), n, buf_.data());
}

bool SecretText::append(std::string_view text) {
  const std::size_t used = view().size();
  // All or nothing, unlike assign: a text that does not fit changes nothing. With a capacity of 8
  // and 5 bytes used, 2 more fit and 3 do not, which keeps the last byte zero.
  if (used + text.size() > kCapacity - 1) return false;
  std::copy_n(text.data(), text.size(), buf_.data() + used);
  return true;
}

void SecretText::erase_last_char() {
  std::size_t end = view().size();
  if (end == 0) return;
  // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte. For "é", bytes C3 A9, it
  // goes from A9 to C3 and zeroes both.
  std::size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(buf_[start]) & 0xC0) == 0x80) --start;
  explicit_bzero(buf_.data() + start, end - start);
}

// Counts the bytes that are not UTF-8 continuation bytes: "aé" is 61 C3 A9, three bytes and two
// characters.
std::size_t SecretText::char_count() const {
  const std::string_view v = view();
  return static_cast<std::size_t>(
      std::count_if(v.begin(), v.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void SecretText::clear() { explicit_bzero(buf_.data(), buf_.size()); }

std::string_view SecretText::view() const {
  // The text ends at the first zero byte. The search leaves out the last byte, so the length is at
  // most kCapacity - 1. The view points into the buffer and goes stale with the next edit.
  return {buf_.data(), static_cast<std::size_t>(std::find(buf_.begin(), buf_.end() - 1, '\0') - buf_.begin())};
}

ServerForm server_form_for_add() { return ServerForm{}; }

// The secret is not loaded and stays empty, which saving takes as "leave it unchanged".
ServerForm server_form_for_edit(const ServerRecord& record) {
  ServerForm f;
  f.protocol = record.protocol;
  f.host = record.host;
  f.user = record.user;
  f.folder = record.folder;
  f.key_file = record.key_file;
  f.trusted_fingerprint = record.trusted_fingerprint;
  f.port_text = std::to_string(record.port);
  // The sign-in choice is derived from the record: an SFTP server with a non-blank key file signs
  // in with it.
  f.sign_in = (record.protocol == ServerProtocol::Sftp && !trim_white_space(record.key_file).empty()) ? 1 : 0;
  // Taken before any edit, this is how put_saved_server finds the old record, even when the host
  // or folder changes.
  f.edited_path = server_path_text(record);
  return f;
}

// Returns the record to store or a translated message for the first field that fails. It changes
// nothing in the form, so the dialog can call it every frame.
std::variant<ServerRecord, std::string> validate_server_form(const ServerForm& form) {
  auto refuse = [](std::string_view message) { return std::string(tr(message)); };

  std::string_view host = trim_white_space(form.host);
  while (!host.empty() && host.front() == '[') host.remove_prefix(1);
  while (!host.empty() && host.back() == ']') host.remove_suffix(1);
  // Brackets around an IPv6 address are gone by now: "[::1]" has become "::1". A pasted
  // "user@host" or "host/folder" is refused, not split into fields.
  if (host.empty() || has_any(host, "\t\n\r /@")) return refuse(kHostMessage);

  auto port = parse_server_port(trim_white_space(form.port_text));
  if (!port) return refuse(kPortMessage);

  // The folder and user are checked before trimming, so a line break at the very end is refused
  // too. The bar is barred in the folder alone.
  if (has_any(form.folder, "\t\n\r|")) return refuse(kStoreMessage);
  if (has_any(form.user, kLineBreakOrTab)) return refuse(kStoreMessage);

  // A key file path left over from another protocol or sign-in is neither checked nor copied into
  // the record.
  const bool key_sign_in = form.protocol == ServerProtocol::Sftp && form.sign_in == 1;
  std::string_view key_file = trim_white_space(form.key_file);
  if (key_sign_in && (key_file.empty() || has_any(key_file, kLineBreakOrTab))) return refuse(kKeyFileMessage);

  ServerRecord r;
  r.host = std::string(host);
  r.user = std::string(trim_white_space(form.user));
  // Folder texts are stored trimmed; a blank at either end would not survive
  // the settings line either.
  r.folder = normalize_server_folder(trim_white_space(form.folder));
  r.key_file = key_sign_in ? std::string(key_file) : std::string();
  r.trusted_fingerprint = form.trusted_fingerprint;
  r.port = *port;
  r.protocol = form.protocol;

  // What the settings file keeps is the server path text: the record must
  // come back from it unchanged.
  auto back = parse_server_address(server_path_text(r));
  // The message follows the part that changed: host, port or protocol points at the server name,
  // user or folder at a character that cannot be kept.
  if (!back || back->host != r.host || back->port != r.port || back->protocol != r.protocol) {
    return refuse(kHostMessage);
  }
  if (back->user != r.user || back->folder != r.folder) return refuse(kStoreMessage);
  return r;
}

void set_server_protocol(ServerForm& form, ServerProtocol protocol) {
  if (protocol == form.protocol) return;
  // The port follows the protocol only while it still shows the old default: 22 becomes 21 on
  // going from SFTP to FTP, but a typed 2222 stays.
  if (trim_white_space(form.port_text) == std::to_string(default_server_port(form.protocol))) {
    form.port_text = std::to_string(default_server_port(protocol));
  }
  form.protocol = protocol;
  // A fingerprint confirmed under one protocol says nothing about the key or certificate seen
  // under another.
  form.trusted_fingerprint.clear();
  form.seen_fingerprint.reset();
  form.key_changed = false;
}

// An SFTP form needs a new test before it can be saved after this.
void server_host_edited(ServerForm& form) { form.trusted_fingerprint.clear(); }

void apply_server_test_result(ServerForm& form, const ServerTestResult& result) {
  // Reset before the result is looked at, so a success or an unrelated error also removes an
  // earlier fingerprint and its warning.
  form.seen_fingerprint.reset();
  form.key_changed = false;
  if (result) {
    const std::string count = std::to_string(*result);
    form.status = tr_format("Connected: {count} items in the folder", {{"count", count}});
    return;
  }
  const RemoteError& e = result.error();
  form.status = remote_error_message(e);
  switch (e.code) {
    // For these codes the error's text is the fingerprint itself, which the dialog shows with a
    // trust button. Other errors leave just the status message.
    case RemoteErrorCode::NewServerKey:
    case RemoteErrorCode::CertificateNotTrusted:
      form.seen_fingerprint = e.text;
      break;
    case RemoteErrorCode::ServerKeyChanged:
      form.seen_fingerprint = e.text;
      form.key_changed = true;
      break;
    default:
      break;
  }
}

void start_key_file_browse(ServerForm& form, FileChooser& chooser, std::string parent_window,
                           std::function<void()> on_answer) {
  // A second request would replace the one the form is waiting for.
  if (form.browse) return;
  ChooserQuestion question;
  question.kind = ChooserKind::choose_file;
  question.title = std::string(tr(kKeyFileMessage));
  question.parent_window = std::move(parent_window);
  form.browse = chooser.ask(question, std::move(on_answer));
}

void take_key_file_answer(ServerForm& form) {
  if (!form.browse) return;
  // Looks without waiting; no answer yet means trying again next frame.
  auto answer = form.browse->answer()->peek();
  if (!answer) return;
  // Dropped whatever the outcome, which enables "Browse..." again.
  form.browse.reset();
  switch (answer->outcome) {
    case ChooserOutcome::chosen:
      // A path that is not UTF-8 cannot be shown or stored as it is, and a
      // replaced one would name no file.
      if (!is_valid_utf8(answer->path) || has_any(answer->path, kLineBreakOrTab)) {
        form.status = std::string(tr(kKeyFileMessage));
      } else {
        form.key_file = answer->path;
      }
      break;
    case ChooserOutcome::cancelled:
      break;
    case ChooserOutcome::unavailable:
      form.status = answer->message;
      break;
  }
}

bool server_save_enabled(const ServerForm& form) { return server_save_blocked_reason(form).empty(); }

// An empty text means the form can be saved. Field errors come before the missing key
// confirmation, so the user reads about the first thing to mend.
std::string server_save_blocked_reason(const ServerForm& form) {
  auto checked = validate_server_form(form);
  if (auto* message = std::get_if<std::string>(&checked)) return std::move(*message);
  if (form.protocol == ServerProtocol::Sftp && form.trusted_fingerprint.empty())
    return std::string(tr("Test the connection to confirm the server key before saving."));
  return {};
}

std::optional<ServerRecord> save_server_form(ServerForm& form, PendingSecrets& pending) {
  auto checked = validate_server_form(form);
  if (auto* message = std::get_if<std::string>(&checked)) {
    form.status = *message;
    return std::nullopt;
  }
  ServerRecord record = std::get<ServerRecord>(std::move(checked));
  // An empty secret adds no entry, so a pending or stored one for this account stays in force.
  if (!form.secret.empty()) {
    // Keyed by account: saving twice for the same account before applying keeps the later secret.
    pending.by_account[server_secret_account(record)] = form.secret;
    form.secret.clear();
  }
  std::string path = server_path_text(record);
  if (std::find(pending.saved_paths.begin(), pending.saved_paths.end(), path) == pending.saved_paths.end()) {
    pending.saved_paths.push_back(std::move(path));
  }
  return record;
}

void remove_server_by_path(std::vector<ServerRecord>& servers, std::string_view path_text) {
  std::erase_if(servers, [&](const ServerRecord& r) { return server_path_text(r) == path_text; });
}

void put_saved_server(std::vector<ServerRecord>& servers, const std::optional<std::string>& edited_path,
                      const ServerRecord& record) {
  // Both removals are needed. With servers A, B and C, editing A until its path equals B's removes
  // A and then B, leaving C and the new B. A saved server thus moves to the end, and its path
  // occurs once. `record` must not refer into `servers`, which is changed before it is copied.
  if (edited_path) remove_server_by_path(servers, *edited_path);
  remove_server_by_path(servers, server_path_text(record));
  servers.push_back(record);
}

bool store_pending_secrets(PendingSecrets& pending, std::span<const ServerRecord> applied,
                           const StoreSecretFn& store) {
  bool memory_only = false;
  for (const auto& [account, secret] : pending.by_account) {
    const bool applied_account = std::any_of(applied.begin(), applied.end(), [&](const ServerRecord& r) {
      return server_secret_account(r) == account;
    });
    // A server can be saved in the form and removed again before applying; its secret is then not
    // stored.
    if (!applied_account) continue;
    std::string text(secret.view());
    // A true result from `store` means the secret is held in memory only. One such secret is
    // enough for the caller to be told.
    if (store(account, text)) memory_only = true;
    wipe_string(text);
  }
  for (const std::string& path : pending.saved_paths) {
    const bool applied_path = std::any_of(applied.begin(), applied.end(),
                                          [&](const ServerRecord& r) { return server_path_text(r) == path; });
    if (applied_path) note_saved_server_path(path);
  }
  // Drops the skipped entries too, so a second call has nothing left to store.
  pending.clear();
  return memory_only;
}

bool store_pending_secrets(PendingSecrets& pending, std::span<const ServerRecord> applied) {
  return store_pending_secrets(pending, applied, [](const std::string& account, const std::string& secret) {
    return store_server_secret(account, secret);
  });
}

std::string no_credential_store_notice() {
  return std::string(tr("No credential store on this system: the password is kept only until Nelvo Find closes."));
}

bool open_server_form_for_add(ServerListOwner& owner) {
  // An open form is kept, so what was typed in it is not lost.
  if (owner.form) return false;
  owner.form = server_form_for_add();
  return true;
}

bool open_server_form_for_edit(ServerListOwner& owner, std::size_t index) {
  if (owner.form || index >= owner.servers.size()) return false;
  owner.form = server_form_for_edit(owner.servers[index]);
  return true;
}

void remove_server_at(ServerListOwner& owner, std::size_t index) {
  if (index < owner.servers.size()) owner.servers.erase(owner.servers.begin() + static_cast<std::ptrdiff_t>(index));
}

std::string server_list_error_line(const ServerRecord& record) {
  auto error = server_error_of(server_path_text(record));
  return error ? remote_error_message(*error) : std::string();
}

// False leaves the form open, with the reason in its status.
bool save_server_form_into(ServerListOwner& owner) {
  if (!owner.form) return false;
  auto record = save_server_form(*owner.form, owner.pending);
  if (!record) return false;
  put_saved_server(owner.servers, owner.form->edited_path, *record);
  owner.notice.clear();
  // Must come last: edited_path is read from the form just above.
  owner.form.reset();
  return true;
}

// Connecting alone is not enough: the folder is listed too, so a wrong folder also fails the test.
// The result is the number of entries in it.
ServerTestResult test_server_connection(const ServerRecord& record, const std::optional<std::string>& secret,
                                        const RemoteOptions& options) {
  auto source = connect_server(record, secret, options);
  if (!source) return fail(source.error());
  auto listing = (*source)->list_remote_folder(record.folder);
  if (!listing) return fail(listing.error());
  return static_cast<std::uint64_t>(listing->size());
}

ServerTestHooks default_server_test_hooks(std::function<void()> repaint) {
  ServerTestHooks hooks;
  hooks.connect = test_server_connection;
  hooks.start_thread = [](std::function<void()> body) -> std::optional<std::string> {
    try {
      // Detached, so closing the window does not wait for a slow server. The body must therefore
      // own all it uses. Failing to start a thread throws system_error, which becomes a message
      // for the form.
      std::thread(std::move(body)).detach();
    } catch (const std::system_error& e) {
      return e.code().message();
    }
    return std::nullopt;
  };
  hooks.repaint = std::move(repaint);
  return hooks;
}

void start_server_test(ServerForm& form, const PendingSecrets& pending, const ServerTestHooks& hooks) {
  auto checked = validate_server_form(form);
  if (auto* message = std::get_if<std::string>(&checked)) {
    form.status = *message;
    return;
  }
  ServerRecord record = std::get<ServerRecord>(std::move(checked));
  const std::string account = server_secret_account(record);
  // The typed secret, else the one waiting to be stored; the credential
  // store is asked on the test thread (a locked keyring must not stop frames).
  std::optional<SecretText> given;
  if (!form.secret.empty()) {
    given = form.secret;
  } else if (auto it = pending.by_account.find(account); it != pending.by_account.end()) {
    given = it->second;
  }

  ServerTestSlot slot = make_shared_answer<ServerTestResult>();
  // Captures copies and no reference to the form, which may be gone before the connection answers.
  // It is mutable so that the captured secret can be cleared.
  auto body = [slot, record = std::move(record), account, given = std::move(given), connect = hooks.connect,
               repaint = hooks.repaint]() mutable {
    std::optional<std::string> secret;
    if (given) {
      secret = std::string(given->view());
      given->clear();
    } else {
      secret = read_server_secret(account);
    }
    ServerTestResult result = connect(record, secret, test_remote_options());
    if (secret) wipe_string(*secret);
    // Given before the repaint is asked for, so the frame that follows finds the answer.
    slot->give(std::move(result));
    if (repaint) repaint();
  };

  // Forgets an earlier test, whose late answer then lands in a slot this form no longer reads.
  form.pending_test.reset();
  if (auto refused = hooks.start_thread(std::move(body))) {
    form.status = *refused;
    return;
  }
  // Set only once the thread has started, so a refused start leaves the form idle. An answer that
  // is already there waits in the slot for the next poll.
  form.pending_test = std::move(slot);
  form.status = std::string(tr("Connecting..."));
}

void poll_server_test(ServerForm& form) {
  if (!form.pending_test) return;
  auto answer = form.pending_test->peek();
  if (!answer) return;
  // Dropped before the result is applied, so the Test button is enabled again after success and
  // failure alike.
  form.pending_test.reset();
  apply_server_test_result(form, *answer);
}

void trust_seen_fingerprint(ServerForm& form, const PendingSecrets& pending, const ServerTestHooks& hooks) {
  if (!form.seen_fingerprint) return;
  // Must happen before the new test starts, since validation copies the trusted fingerprint into
  // the record that the test connects with.
  form.trusted_fingerprint = std::move(*form.seen_fingerprint);
  form.seen_fingerprint.reset();
  form.key_changed = false;
  start_server_test(form, pending, hooks);
}

}  // namespace nv
