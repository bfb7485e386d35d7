// The server form without a frame: validation, the protocol switch, test
// answers, Save into the owner's list and pending secrets, storing them on
// apply, and the test thread's life (injected starter, one-answer slot).

#include "ui/dialogs/servers/server_form_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "core/remote/server_credentials.h"
#include "core/remote/server_errors.h"

namespace nv {
namespace {

// Validates the form and unwraps the record. A refusal fails the test with the validator's message
// and yields an empty record, so the caller can carry on and report its other mismatches too.
ServerRecord record_of(const ServerForm& f) {
  auto v = validate_server_form(f);
  // The streamed std::get is evaluated only when the expectation fails, that is, when v holds the
  // message; on success it would throw.
  EXPECT_TRUE(std::holds_alternative<ServerRecord>(v)) << std::get<std::string>(v);
  return std::holds_alternative<ServerRecord>(v) ? std::get<ServerRecord>(v) : ServerRecord{};
}

// The mirror of record_of: an accepted form gives the marker "(accepted)" instead of a message, so
// a comparison with an expected refusal fails readably.
std::string message_of(const ServerForm& f) {
  auto v = validate_server_form(f);
  return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string("(accepted)");
}

// Builds on the add form, which starts as SFTP on port 22. The result validates but carries no
// trusted fingerprint, so Save is still disabled for it.
ServerForm sftp_form(std::string host) {
  ServerForm f = server_form_for_add();
  f.host = std::move(host);
  return f;
}

// Sends each form through validation, then through the path text and back through the parser. The
// second half matters because the settings must give back the same host, user and folder that the
// form accepted.
TEST(ServerFormValidation, AcceptedFormsGiveTheRecordThatComesBackFromTheSettings) {
  struct Case {
    const char* what;
    ServerProtocol protocol;
    // 1 is sign-in with a key file and 0 is a password. The key file survives only for SFTP with
    // 1; the other combinations in the table must store an empty one.
    std::uint8_t sign_in;
    const char* host;
    const char* port;
    const char* user;
    const char* folder;
    const char* key_file;
    const char* path_text;   // server_path_text of the record
    const char* stored_key;  // the record's key file
  };
  // The path text leaves out the protocol's default port (22 for SFTP, 21 for FTP and FTPS) and
  // writes others: 990 and 2222 appear. Reserved characters in the user are escaped, so "a|b@c"
  // becomes a%7Cb%40c, and " /a//b/. " is reduced to /a/b.
  const Case cases[] = {
      {"bracketed IPv6 stored bare", ServerProtocol::Sftp, 0, " [::1] ", "22", "", "/", "", "sftp://[::1]/", ""},
      {"| and @ in the user", ServerProtocol::Sftp, 0, "nas", "2222", "a|b@c", "reports/", "",
       "sftp://a%7Cb%40c@nas:2222/reports", ""},
      {"port with + and blanks", ServerProtocol::Ftps, 0, "files.example", " +990 ", " bob ", " /a//b/. ", "",
       "ftps://bob@files.example:990/a/b", ""},
      {"key file kept for SFTP key sign-in", ServerProtocol::Sftp, 1, "nas", "22", "u", "/", " /home/u/.ssh/id ",
       "sftp://u@nas/", "/home/u/.ssh/id"},
      {"key file dropped for FTPS", ServerProtocol::Ftps, 1, "nas", "21", "u", "/", "/k", "ftps://u@nas/", ""},
      {"key file dropped for FTP", ServerProtocol::Ftp, 1, "nas", "21", "u", "/", "/k", "ftp://u@nas/", ""},
      {"key file dropped for SFTP password sign-in", ServerProtocol::Sftp, 0, "nas", "22", "u", "/", "/k",
       "sftp://u@nas/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServerForm f = server_form_for_add();
    f.protocol = c.protocol;
    f.sign_in = c.sign_in;
    f.host = c.host;
    f.port_text = c.port;
    f.user = c.user;
    f.folder = c.folder;
    f.key_file = c.key_file;
    // Set for every row, FTP and FTPS included: validation must carry the fingerprint into the
    // record whatever the protocol.
    f.trusted_fingerprint = "SHA256:abc";
    ServerRecord r = record_of(f);
    EXPECT_EQ(server_path_text(r), c.path_text);
    EXPECT_EQ(r.key_file, c.stored_key);
    EXPECT_EQ(r.trusted_fingerprint, "SHA256:abc");
    auto back = parse_server_path(server_path_text(r));
    // ASSERT and not EXPECT, because the lines below dereference the parsed result.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->host, r.host);
    EXPECT_EQ(back->user, r.user);
    EXPECT_EQ(back->folder, r.folder);
  }
}

// Each row spoils a form that would otherwise be accepted, so the message that comes back can only
// be due to the edited field.
TEST(ServerFormValidation, RefusedFormsNameTheFieldAtFault) {
  const std::string host = "Enter the server name or address";
  const std::string store = "The folder or user name contains a character that cannot be stored";
  const std::string port = "The port must be a number from 1 to 65535";
  const std::string key = "Choose the key file";
  struct Case {
    const char* what;
    // Changes the form in place. The two key file rows must also set sign_in to 1, since with
    // password sign-in the key file is not needed and its text would not be refused.
    std::function<void(ServerForm&)> edit;
    std::string message;
  };
  // The port rows sit just outside the range 1 to 65535 on both sides. " [] " counts as an empty
  // host because blanks and brackets are stripped first. A control character is reported under the
  // message of its own field, so the same line feed gives three different texts.
  const Case cases[] = {
      {"empty host", [](ServerForm& f) { f.host = " [] "; }, host},
      {"blank in host", [](ServerForm& f) { f.host = "my nas"; }, host},
      {"TAB in host", [](ServerForm& f) { f.host = "nas\tx"; }, host},
      {"line feed in host", [](ServerForm& f) { f.host = "nas\nx"; }, host},
      {"slash in host", [](ServerForm& f) { f.host = "nas/x"; }, host},
      {"@ in host", [](ServerForm& f) { f.host = "u@nas"; }, host},
      {"host that does not parse back", [](ServerForm& f) { f.host = "a]:1"; }, host},
      {"port 0", [](ServerForm& f) { f.port_text = "0"; }, port},
      {"port 65536", [](ServerForm& f) { f.port_text = "65536"; }, port},
      {"port -1", [](ServerForm& f) { f.port_text = "-1"; }, port},
      {"empty port", [](ServerForm& f) { f.port_text = " "; }, port},
      {"| in folder", [](ServerForm& f) { f.folder = "/a|b"; }, store},
      {"TAB in folder", [](ServerForm& f) { f.folder = "/a\tb"; }, store},
      {"carriage return in folder", [](ServerForm& f) { f.folder = "/a\rb"; }, store},
      {"TAB in user", [](ServerForm& f) { f.user = "a\tb"; }, store},
      {"line feed in user", [](ServerForm& f) { f.user = "a\nb"; }, store},
      {"no key file", [](ServerForm& f) { f.sign_in = 1; f.key_file = "  "; }, key},
      {"line feed in the key file's name", [](ServerForm& f) { f.sign_in = 1; f.key_file = "/k\nx"; }, key},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh form for each row, so that one row's bad field cannot cause the refusal seen in the
    // next.
    ServerForm f = sftp_form("nas");
    c.edit(f);
    EXPECT_EQ(message_of(f), c.message);
  }
}

// Walks one form through several switches. The port text is replaced only while it equals the
// default of the protocol being left; a fingerprint belongs to one protocol and host, so changing
// either drops it.
TEST(ServerFormProtocol, ADefaultPortFollowsTheProtocolAndTrustIsCleared) {
  ServerForm f = sftp_form("nas");
  f.trusted_fingerprint = "SHA256:x";
  f.seen_fingerprint = "SHA256:y";
  f.key_changed = true;
  set_server_protocol(f, ServerProtocol::Ftps);
  EXPECT_EQ(f.port_text, "21");
  EXPECT_EQ(f.trusted_fingerprint, "");
  EXPECT_FALSE(f.seen_fingerprint);
  EXPECT_FALSE(f.key_changed);
  set_server_protocol(f, ServerProtocol::Ftp);  // 21 is the default of both
  EXPECT_EQ(f.port_text, "21");
  // The port is 21 here, still a default after two switches, so it moves back to 22.
  set_server_protocol(f, ServerProtocol::Sftp);
  EXPECT_EQ(f.port_text, "22");

  // 2222 is not the default of SFTP, so it counts as the user's own choice and survives the
  // switch.
  f.port_text = "2222";
  set_server_protocol(f, ServerProtocol::Ftps);
  EXPECT_EQ(f.port_text, "2222");

  // A new fingerprint is needed here because the switches above cleared the first one. Editing the
  // host must clear it without any change of protocol.
  f.trusted_fingerprint = "SHA256:z";
  server_host_edited(f);
  EXPECT_EQ(f.trusted_fingerprint, "");
}

// Checks how a test's outcome is turned into form state: a count or an error message goes into the
// status, and errors about a key or certificate also leave the fingerprint the user may confirm.
TEST(ServerFormTestAnswer, CountsErrorsAndFingerprintsReachTheForm) {
  ServerForm f = sftp_form("nas");
  apply_server_test_result(f, ServerTestResult(std::uint64_t{12}));
  EXPECT_EQ(f.status, "Connected: 12 items in the folder");
  EXPECT_FALSE(f.seen_fingerprint);

  struct Case {
    RemoteError error;
    bool seen;
    bool changed;
  };
  // A changed server key is the only error here that sets key_changed; a first-time key and an
  // untrusted certificate merely offer their fingerprint. A refused login offers nothing.
  const Case cases[] = {
      {RemoteError::new_server_key("SHA256:new"), true, false},
      {RemoteError::certificate_not_trusted("AB:CD"), true, false},
      {RemoteError::server_key_changed("SHA256:changed"), true, true},
      {RemoteError::login_refused(), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(remote_error_debug_text(c.error));
    // Left over from an earlier test on purpose. The refused login must clear both fields, and the
    // two unknown fingerprints must reset key_changed to false.
    f.seen_fingerprint = "SHA256:old";
    f.key_changed = true;
    apply_server_test_result(f, fail(c.error));
    EXPECT_EQ(f.status, remote_error_message(c.error));
    EXPECT_EQ(f.seen_fingerprint.has_value(), c.seen);
    if (c.seen) {
      // The error carries the fingerprint in its text field, and the form must show exactly that
      // and not the older "SHA256:old".
      EXPECT_EQ(*f.seen_fingerprint, c.error.text);
    }
    EXPECT_EQ(f.key_changed, c.changed);
  }
}

// Save is enabled when the form validates and, for SFTP, a fingerprint is trusted. The blocked
// reason must be empty exactly when Save is enabled, since it explains the greyed button.
TEST(ServerFormSave, SftpNeedsATrustedKeyAndFtpsDoesNot) {
  ServerForm f = sftp_form("nas");
  EXPECT_FALSE(server_save_enabled(f));
  EXPECT_EQ(server_save_blocked_reason(f), "Test the connection to confirm the server key before saving.");
  f.trusted_fingerprint = "SHA256:k";
  EXPECT_TRUE(server_save_enabled(f));
  EXPECT_EQ(server_save_blocked_reason(f), "");
  // Trust was given to the key of the previous host, so editing the host takes Save away again.
  server_host_edited(f);
  EXPECT_FALSE(server_save_enabled(f));

  // An FTPS server whose certificate the system accepts: no fingerprint at all.
  set_server_protocol(f, ServerProtocol::Ftps);
  EXPECT_TRUE(server_save_enabled(f));
  f.port_text = "x";
  EXPECT_FALSE(server_save_enabled(f));
  // The greyed Save says what to mend: here the form's own refusal.
  const auto checked = validate_server_form(f);
  // Guards the std::get below, which would throw if the form had been accepted.
  ASSERT_TRUE(std::holds_alternative<std::string>(checked));
  EXPECT_EQ(server_save_blocked_reason(f), std::get<std::string>(checked));
}

ServerRecord ftps(const char* host, const char* folder) {
  ServerRecord r;
  r.protocol = ServerProtocol::Ftps;
  r.port = 21;
  r.host = host;
  r.user = "u";
  r.folder = folder;
  return r;
}

// Follows one list through an edit, an add and a removal. The saved record goes to the end, and
// entries with its own path text or with the path it was edited from are taken out first.
TEST(ServerFormSave, AnEditMovesToTheEndAndTheSamePathReplaces) {
  std::vector<ServerRecord> list = {ftps("a", "/"), ftps("b", "/"), ftps("c", "/")};
  PendingSecrets pending;

  // Editing b and changing its folder: the old b goes, the new one is last.
  ServerForm edit = server_form_for_edit(list[1]);
  EXPECT_EQ(edit.port_text, "21");
  edit.folder = "/x";
  auto saved = save_server_form(edit, pending);
  ASSERT_TRUE(saved);
  // The list goes from a, c with b between them to a, c, b/x. Without edited_path the old b would
  // stay, because its path text differs from that of the saved record.
  put_saved_server(list, edit.edited_path, *saved);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(server_path_text(list[0]), "ftps://u@a/");
  EXPECT_EQ(server_path_text(list[1]), "ftps://u@c/");
  EXPECT_EQ(server_path_text(list[2]), "ftps://u@b/x");

  // Adding a server with a path text already in the list replaces that one.
  ServerForm add = server_form_for_add();
  set_server_protocol(add, ServerProtocol::Ftps);
  add.host = "a";
  add.user = "u";
  // FTPS has no use for a key file, so leftover text in that field must not stop the Save.
  add.key_file = "ignored";
  saved = save_server_form(add, pending);
  ASSERT_TRUE(saved);
  // The old a is replaced and the new one goes last, so the list becomes c, b/x, a and its size
  // stays 3.
  put_saved_server(list, add.edited_path, *saved);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(server_path_text(list[2]), "ftps://u@a/");
  // Each successful Save adds its path in the order of saving, even when no secret was typed.
  EXPECT_EQ(pending.saved_paths, (std::vector<std::string>{"ftps://u@b/x", "ftps://u@a/"}));

  // A refused Save puts the message into the status and changes nothing.
  ServerForm bad = server_form_for_add();
  bad.host = "a b";
  EXPECT_FALSE(save_server_form(bad, pending));
  EXPECT_EQ(bad.status, "Enter the server name or address");

  remove_server_by_path(list, "ftps://u@c/");
  EXPECT_EQ(list.size(), 2u);
}

// Save moves the secret out of the form and into the pending map, keyed by account. The form
// object stays usable, which lets the test save it three times.
TEST(ServerFormSave, ATypedSecretWaitsInThePendingMapAndLeavesTheForm) {
  PendingSecrets pending;
  ServerForm f = server_form_for_add();
  set_server_protocol(f, ServerProtocol::Ftps);
  f.host = "nas";
  f.user = "u";
  f.secret.assign("first");
  ASSERT_TRUE(save_server_form(f, pending));
  EXPECT_TRUE(f.secret.empty());
  // The whole buffer is zero, not only its first byte.
  for (std::size_t i = 0; i < f.secret.capacity(); ++i) ASSERT_EQ(f.secret.data()[i], '\0') << i;
  ASSERT_EQ(pending.by_account.size(), 1u);
  // The account is protocol, user, host and port without the folder. The port is written even when
  // it is the default, unlike in the path text.
  EXPECT_EQ(pending.by_account.at("ftps://u@nas:21").view(), "first");

  // An empty secret keeps what is there; a later one for the account replaces it.
  ASSERT_TRUE(save_server_form(f, pending));
  EXPECT_EQ(pending.by_account.at("ftps://u@nas:21").view(), "first");
  f.folder = "/other";  // same account, another folder
  f.secret.assign("second");
  ASSERT_TRUE(save_server_form(f, pending));
  // Still one entry: the changed folder gives another path but the same account, so the second
  // secret overwrites the first.
  EXPECT_EQ(pending.by_account.size(), 1u);
  EXPECT_EQ(pending.by_account.at("ftps://u@nas:21").view(), "second");
}

// Blanks at the ends belong to the secret and must not be trimmed as they are in the other fields.
// Text that is too long is cut to kCapacity - 1 bytes and not refused.
TEST(SecretText, KeepsExactBytesAndCutsAtItsCapacity) {
  SecretText s(" pass word ");
  EXPECT_EQ(s.view(), " pass word ");
  s.assign(std::string(SecretText::kCapacity + 10, 'x'));
  EXPECT_EQ(s.view().size(), SecretText::kCapacity - 1);
  s.clear();
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.view(), "");
}

// A store that records what it was given.
struct RecordingStore {
  std::map<std::string, std::string> stored;
  bool memory_only = false;
  // The returned function refers to this object, so the store must outlive it. Its result tells
  // whether the secret is held only in memory, which store_pending_secrets passes on to its
  // caller.
  StoreSecretFn fn() {
    return [this](const std::string& account, const std::string& secret) {
      stored[account] = secret;
      return memory_only;
    };
  }
};

// The saved paths live outside any one test, and taking them also empties them. Draining before
// and after keeps paths of one test out of the next one's expectations.
class PendingSecretsTest : public ::testing::Test {
 protected:
  void SetUp() override { take_saved_server_paths(); }
  void TearDown() override { take_saved_server_paths(); }
};

// Applying is what turns pending secrets into stored ones. The list being applied decides: only
// accounts and paths of servers still in it count, and the rest is dropped along with the map.
TEST_F(PendingSecretsTest, StoredOnlyForAppliedServersAndThenWiped) {
  ServerRecord a = ftps("a", "/");
  ServerRecord a2 = ftps("a", "/second");  // same account as a
  ServerRecord b = ftps("b", "/");
  PendingSecrets pending;
  pending.by_account[server_secret_account(a)] = SecretText("pa");
  pending.by_account[server_secret_account(b)] = SecretText("pb");
  // Three paths but only two accounts, because a and a2 share one secret.
  pending.saved_paths = {server_path_text(a), server_path_text(a2), server_path_text(b)};

  // Nothing is stored before the owner applies (a cancelled window only drops the map).
  RecordingStore store;
  EXPECT_TRUE(store.stored.empty());

  // b was removed from the list before the apply: its secret is not stored.
  const std::vector<ServerRecord> applied = {a, a2};
  EXPECT_FALSE(store_pending_secrets(pending, applied, store.fn()));
  EXPECT_EQ(store.stored, (std::map<std::string, std::string>{{"ftps://u@a:21", "pa"}}));
  // The path of b is filtered out as its secret was, and the two others keep the order in which
  // they were saved.
  EXPECT_EQ(take_saved_server_paths(), (std::vector<std::string>{"ftps://u@a/", "ftps://u@a/second"}));
  EXPECT_TRUE(pending.by_account.empty());
  EXPECT_TRUE(pending.saved_paths.empty());

  // A store that keeps it only in memory asks the owner for the notice.
  pending.by_account[server_secret_account(a)] = SecretText("again");
  store.memory_only = true;
  EXPECT_TRUE(store_pending_secrets(pending, applied, store.fn()));
  EXPECT_EQ(no_credential_store_notice(),
            "No credential store on this system: the password is kept only until Nelvo Find closes.");
}

// Calls store_pending_secrets without a store function, so the default one runs against a fake
// credential store, first accepting and then refusing.
TEST_F(PendingSecretsTest, TheDefaultStoreGoesThroughTheCredentialStore) {
  struct FakeStore : SecretStore {
    std::mutex mu;
    std::map<std::string, std::string> entries;
    // Turned off to act as a system that will not keep the secret: store() then reports false and
    // leaves the entries as they were.
    bool accept = true;
    std::optional<std::string> read(const std::string& account) override {
      std::lock_guard lk(mu);
      auto it = entries.find(account);
      if (it == entries.end()) return std::nullopt;
      return it->second;
    }
    bool store(const std::string& account, const std::string& secret) override {
      std::lock_guard lk(mu);
      if (accept) entries[account] = secret;
      return accept;
    }
    void remove(const std::string& account) override {
      std::lock_guard lk(mu);
      entries.erase(account);
    }
  };
  auto fake = std::make_shared<FakeStore>();
  // The store and the secrets held in memory are shared by the whole process, so both are set to a
  // known state before anything is stored.
  set_secret_store_for_tests(fake);
  clear_memory_secrets_for_tests();

  ServerRecord a = ftps("a", "/");
  PendingSecrets pending;
  pending.by_account[server_secret_account(a)] = SecretText("pa");
  const std::vector<ServerRecord> applied = {a};
  EXPECT_FALSE(store_pending_secrets(pending, applied));
  EXPECT_EQ(fake->entries.at("ftps://u@a:21"), "pa");

  fake->accept = false;
  pending.by_account[server_secret_account(a)] = SecretText("pb");
  // A refusal must not lose the password: it is held in memory instead, and the true result asks
  // for the notice.
  EXPECT_TRUE(store_pending_secrets(pending, applied));
  // The answer must be the newer "pb", not the "pa" that the refused store() did not overwrite.
  EXPECT_EQ(read_server_secret("ftps://u@a:21"), "pb");  // held in memory

  // Undoes the process-wide changes, so later tests see neither this fake nor the password held in
  // memory.
  set_secret_store_for_tests(nullptr);
  clear_memory_secrets_for_tests();
}

}  // namespace
}  // namespace nv

namespace nv {
namespace {

// Starts nothing: keeps each test body for the test to run when it likes.
struct HeldThreads {
  std::vector<std::function<void()>> bodies;
  std::vector<std::optional<std::string>> secrets_seen;
  // Numbers the answers in the order the bodies run, not the order they were started, so a test
  // can tell from the count which run answered.
  std::uint64_t next_count = 1;
  std::optional<std::string> refuse;  // the system's reason, when starting fails

  // The hooks refer to this object, so it must outlive every held body. Several calls share the
  // same vectors, which lets one test start several connections and look at them together.
  ServerTestHooks hooks() {
    ServerTestHooks h;
    h.connect = [this](const ServerRecord&, const std::optional<std::string>& secret, const RemoteOptions& o) {
      EXPECT_EQ(o.timeout, std::chrono::seconds(15));
      secrets_seen.push_back(secret);
      return ServerTestResult(next_count++);
    };
    // An empty result means the thread was started. On refusal the body is dropped without being
    // kept, so bodies.size() counts successful starts only.
    h.start_thread = [this](std::function<void()> body) -> std::optional<std::string> {
      if (refuse) return refuse;
      bodies.push_back(std::move(body));
      return std::nullopt;
    };
    return h;
  }
};

ServerForm ftps_form() {
  ServerForm f = server_form_for_add();
  set_server_protocol(f, ServerProtocol::Ftps);
  f.host = "nas";
  f.user = "u";
  return f;
}

// Every start gives the form a new answer slot. The first body still writes into its own old slot,
// which the form no longer polls, so a late answer cannot overwrite the newer test.
TEST(ServerFormTestThread, ANewerTestDropsTheFirstOnesAnswer) {
  HeldThreads threads;
  PendingSecrets pending;
  ServerForm f = ftps_form();
  start_server_test(f, pending, threads.hooks());
  EXPECT_EQ(f.status, "Connecting...");
  start_server_test(f, pending, threads.hooks());
  ASSERT_EQ(threads.bodies.size(), 2u);

  threads.bodies[0]();  // the first test answers 1 item, too late
  poll_server_test(f);
  EXPECT_EQ(f.status, "Connecting...");
  EXPECT_TRUE(f.pending_test);

  threads.bodies[1]();
  poll_server_test(f);
  EXPECT_EQ(f.status, "Connected: 2 items in the folder");
  // Taking the answer releases the slot, which is how the form knows that no test is running.
  EXPECT_FALSE(f.pending_test);
}

// The body runs after the form is gone, so it must own the slot it writes to and not refer to the
// form.
TEST(ServerFormTestThread, ClosingTheFormWhileConnectingDiscardsTheResult) {
  HeldThreads threads;
  PendingSecrets pending;
  std::optional<ServerForm> slot = ftps_form();
  start_server_test(*slot, pending, threads.hooks());
  // A weak pointer watches the slot without keeping it alive; a shared one would itself make the
  // last check fail.
  std::weak_ptr<OneAnswer<ServerTestResult>> answer = slot->pending_test;
  slot.reset();  // the close button
  threads.bodies[0]();
  // The held body has its own share of the slot, as a finished thread would until it is destroyed.
  // Only after this can the slot expire.
  threads.bodies.clear();
  EXPECT_TRUE(answer.expired());  // nobody held on to it
}

TEST(ServerFormTestThread, AThreadThatCannotStartPutsTheSystemsReasonIntoTheStatus) {
  HeldThreads threads;
  threads.refuse = "Resource temporarily unavailable";
  PendingSecrets pending;
  ServerForm f = ftps_form();
  start_server_test(f, pending, threads.hooks());
  EXPECT_EQ(f.status, "Resource temporarily unavailable");
  EXPECT_FALSE(f.pending_test);  // "Test" is offered again

  // A form that does not validate starts nothing.
  threads.refuse.reset();
  f.port_text = "0";
  start_server_test(f, pending, threads.hooks());
  EXPECT_EQ(f.status, "The port must be a number from 1 to 65535");
  EXPECT_TRUE(threads.bodies.empty());
}

// Starts three tests, taking away the preferred source each time, so that the next source in order
// has to supply the secret.
TEST(ServerFormTestThread, TheSecretIsTheTypedOneThenThePendingOneThenTheStoredOne) {
  // A secret left in memory by an earlier test could otherwise answer in place of the store below.
  clear_memory_secrets_for_tests();
  struct OneEntry : SecretStore {
    std::optional<std::string> read(const std::string& account) override {
      if (account == "ftps://u@nas:21") return "stored";
      return std::nullopt;
    }
    bool store(const std::string&, const std::string&) override { return true; }
    void remove(const std::string&) override {}
  };
  set_secret_store_for_tests(std::make_shared<OneEntry>());

  HeldThreads threads;
  PendingSecrets pending;
  ServerForm f = ftps_form();
  f.secret.assign("typed");
  pending.by_account["ftps://u@nas:21"] = SecretText("pending");
  start_server_test(f, pending, threads.hooks());
  f.secret.clear();
  start_server_test(f, pending, threads.hooks());
  pending.clear();
  start_server_test(f, pending, threads.hooks());
  // The bodies run only after the typed and pending secrets have been cleared. Each test must
  // therefore have taken its copy when it was started.
  for (auto& body : threads.bodies) body();
  EXPECT_EQ(threads.secrets_seen,
            (std::vector<std::optional<std::string>>{"typed", "pending", "stored"}));
  set_secret_store_for_tests(nullptr);
}

// Trusting moves the fingerprint from seen to trusted and starts another test with it. Save is
// enabled straight away, as the new test's body has not been run here.
TEST(ServerFormTestThread, TrustAndTestAgainConfirmsTheKeyAndRunsANewTest) {
  HeldThreads threads;
  PendingSecrets pending;
  ServerForm f = sftp_form("nas");
  apply_server_test_result(f, fail(RemoteError::new_server_key("SHA256:k")));
  EXPECT_FALSE(server_save_enabled(f));
  trust_seen_fingerprint(f, pending, threads.hooks());
  EXPECT_EQ(f.trusted_fingerprint, "SHA256:k");
  EXPECT_FALSE(f.seen_fingerprint);
  EXPECT_EQ(threads.bodies.size(), 1u);
  EXPECT_TRUE(server_save_enabled(f));
}

TEST(ServerFormTestThread, TheRealThreadAnswersAndAsksForAFrame) {
  PendingSecrets pending;
  ServerForm f = ftps_form();
  // Atomic because the increment comes from the test thread while this one reads it.
  std::atomic<int> repaints{0};
  ServerTestHooks hooks = default_server_test_hooks([&] { ++repaints; });
  // Replaces only the connection, so the default thread starter and repaint request are what is
  // being tested, without a network.
  hooks.connect = [](const ServerRecord& r, const std::optional<std::string>&, const RemoteOptions&) {
    return r.host == "nas" ? ServerTestResult(std::uint64_t{7}) : fail(RemoteError::timeout());
  };
  f.secret.assign("typed");  // no store is asked
  start_server_test(f, pending, hooks);
  ASSERT_TRUE(f.pending_test);
  // Waits on the slot itself, with a limit so that a lost answer fails the test and does not hang
  // it. It must come before the poll, which releases the slot.
  ASSERT_TRUE(f.pending_test->wait_for(std::chrono::seconds(30)));
  poll_server_test(f);
  EXPECT_EQ(f.status, "Connected: 7 items in the folder");
  // The answer is given before the repaint request; wait for that too.
  for (int i = 0; i < 3000 && repaints.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(repaints.load(), 1);
}

}  // namespace
}  // namespace nv

namespace nv {
namespace {

// Owns the state that the owner refers to, so changes made through owner show up in these fields.
// The owner is declared last, after what it refers to, and a copied TestOwner would still point at
// the first one's fields.
struct TestOwner {
  std::vector<ServerRecord> servers = {ftps("a", "/"), ftps("b", "/"), ftps("c", "/")};
  std::optional<ServerForm> form;
  std::string notice;
  PendingSecrets pending;
  ServerListOwner owner{servers, form, notice, pending};
};

TEST(ServerList, RemovingTheFirstOfThreeKeepsTheOthersInOrder) {
  TestOwner o;
  remove_server_at(o.owner, 0);
  ASSERT_EQ(o.servers.size(), 2u);
  EXPECT_EQ(o.servers[0].host, "b");
  EXPECT_EQ(o.servers[1].host, "c");
  remove_server_at(o.owner, 5);  // a stale index changes nothing
  EXPECT_EQ(o.servers.size(), 2u);
}

// A form that is already open may hold unsaved typing, so both ways of opening another must refuse
// and leave it as it is.
TEST(ServerList, AnOpenFormIsNeitherReplacedByEditNorByAdd) {
  TestOwner o;
  ASSERT_TRUE(open_server_form_for_edit(o.owner, 0));
  o.form->user = "typed";
  EXPECT_FALSE(open_server_form_for_edit(o.owner, 1));
  EXPECT_FALSE(open_server_form_for_add(o.owner));
  EXPECT_EQ(o.form->host, "a");
  EXPECT_EQ(o.form->user, "typed");
  // The path stays that of the record as opened; the typed user does not alter it, so a later Save
  // still finds the old entry.
  EXPECT_EQ(o.form->edited_path, "ftps://u@a/");
}

// Errors are kept for the whole process under the server's path text. The same host and user with
// another folder is therefore a different entry and shows no error.
TEST(ServerList, TheErrorLineFollowsTheLastListing) {
  clear_server_errors_for_tests();
  const ServerRecord b = ftps("b", "/");
  set_server_error(server_path_text(b), RemoteError::login_refused());
  EXPECT_EQ(server_list_error_line(b), "The server refused the user name or password");
  EXPECT_EQ(server_list_error_line(ftps("b", "/other")), "");
  clear_server_error(server_path_text(b));  // a clean listing
  EXPECT_EQ(server_list_error_line(b), "");
  clear_server_errors_for_tests();
}

// The notice outlives a removal and a refused Save. Only a Save that succeeds clears it, and the
// same step closes the form and puts the record at the end of the list.
TEST(ServerList, TheNoticeStaysUntilTheNextSave) {
  TestOwner o;
  o.notice = no_credential_store_notice();  // set by the last apply
  remove_server_at(o.owner, 2);
  EXPECT_FALSE(o.notice.empty());

  ASSERT_TRUE(open_server_form_for_add(o.owner));
  o.form->host = "a b";
  EXPECT_FALSE(save_server_form_into(o.owner));  // refused: the form stays open
  EXPECT_TRUE(o.form);
  EXPECT_FALSE(o.notice.empty());

  // With SFTP the Save would be refused for want of a trusted key; FTPS needs none.
  set_server_protocol(*o.form, ServerProtocol::Ftps);
  o.form->host = "d";
  ASSERT_TRUE(save_server_form_into(o.owner));
  EXPECT_FALSE(o.form);
  EXPECT_EQ(o.notice, "");
  // No user was typed, so the path has no "u@" part, and the default port is left out.
  EXPECT_EQ(server_path_text(o.servers.back()), "ftps://d/");
}

}  // namespace
}  // namespace nv
