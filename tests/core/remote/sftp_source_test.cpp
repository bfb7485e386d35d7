// The SFTP client against a real sshd on 127.0.0.1.
#include "core/remote/sftp_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/remote/connect_server.h"
#include "test_servers.h"

namespace nv {
namespace {

using testing::TestSshd;

// A macro rather than a function, because GTEST_SKIP returns from the function it stands in and so
// has to expand inside the test body. It must come before any use of the server's record, log or
// process.
#define SKIP_UNLESS_RUNNING(server) \
  if (!(server).unavailable().empty()) GTEST_SKIP() << (server).unavailable()

// The timeout is the only option changed here. Ten seconds leaves room for a real log-in; the
// silent-server test passes one second instead.
RemoteOptions quick_options(std::chrono::seconds t = std::chrono::seconds(10)) {
  RemoteOptions o;
  o.timeout = t;
  return o;
}

// The pointer goes into the caller's vector, so it is good only while that listing lives
// unchanged. A missing name gives nullptr, which tests assert on before reading fields.
const RemoteEntry* find_entry(const std::vector<RemoteEntry>& entries, const std::string& name) {
  auto it = std::find_if(entries.begin(), entries.end(), [&](const RemoteEntry& e) { return e.name == name; });
  return it == entries.end() ? nullptr : &*it;
}

// The search resumes one character after the last match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

TEST(SftpSource, UnconfirmedHostKeyGivesItsFingerprintAndNoSignInIsTried) {
  TestSshd sshd;
  SKIP_UNLESS_RUNNING(sshd);
  ServerRecord r = sshd.record();
  // The record has no trusted fingerprint yet, so connecting must stop at the host key although
  // the password is right.
  auto source = connect_server(r, sshd.password(), quick_options());
  ASSERT_FALSE(source);
  EXPECT_EQ(source.error().code, RemoteErrorCode::NewServerKey);
  // "SHA256:" is 7 characters, and a 32-byte digest in base64 without its padding is 43, which
  // makes 50.
  EXPECT_EQ(source.error().text.size(), 50u);
  EXPECT_TRUE(source.error().text.starts_with("SHA256:"));
  EXPECT_EQ(source.error().text, sshd.fingerprint());
  // The zero counts below would also hold for a log read too early, so sshd gets time to write
  // what it saw.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string log = sshd.log();
  // Exactly one connection shows that the client did reach the server, which gives the zeros after
  // it their meaning. Startup adds no connection of its own, since wait_for_port only reads the
  // kernel's table.
  EXPECT_EQ(count(log, "Connection from 127.0.0.1"), 1u) << log;
  // sshd writes this text only at debug level, so the check depends on LogLevel DEBUG1 in
  // TestSshd's configuration.
  EXPECT_EQ(count(log, "userauth-request"), 0u) << log;
  EXPECT_EQ(count(log, "Failed password"), 0u) << log;
}

TEST(SftpSource, ConfirmedKeyConnectsAndAnotherOneIsAChangedKey) {
  TestSshd sshd;
  SKIP_UNLESS_RUNNING(sshd);
  sshd.tree().add_file("a.txt", "hello");
  ServerRecord r = sshd.record();
  r.trusted_fingerprint = sshd.fingerprint();
  auto source = connect_server(r, sshd.password(), quick_options());
  ASSERT_TRUE(source) << remote_error_debug_text(source.error());
  auto listed = (*source)->list_remote_folder(sshd.tree().path());
  ASSERT_TRUE(listed) << remote_error_debug_text(listed.error());
  // Fatal when the entry is absent, because the next line reads through the pointer.
  ASSERT_NE(find_entry(*listed, "a.txt"), nullptr);
  EXPECT_EQ(find_entry(*listed, "a.txt")->size, 5u);

  // A stored value that differs from the server's key must give ServerKeyChanged, not
  // NewServerKey. The error then carries the fingerprint the server showed, not the stored one.
  r.trusted_fingerprint = "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
  auto changed = connect_server(r, sshd.password(), quick_options());
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().code, RemoteErrorCode::ServerKeyChanged);
  EXPECT_EQ(changed.error().text, sshd.fingerprint());
}

TEST(SftpSource, PasswordAndKeySignIn) {
  TestSshd sshd;
  SKIP_UNLESS_RUNNING(sshd);
  ServerRecord r = sshd.record();
  r.trusted_fingerprint = sshd.fingerprint();

  // The host key is trusted here, so the refusal can only come from the password.
  auto wrong = connect_server(r, std::string("not the password"), quick_options());
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().code, RemoteErrorCode::LoginRefused);

  ServerRecord blank_key = r;
  // A key path of nothing but spaces counts as no key file, so the secret is used as a password.
  blank_key.key_file = "   ";
  auto by_password = connect_server(blank_key, sshd.password(), quick_options());
  EXPECT_TRUE(by_password) << remote_error_debug_text(by_password.error());

  ServerRecord keyed = r;
  // Spaces around a real path are dropped. With a key file set, the second argument of
  // connect_server is the key's passphrase instead of the account's password.
  keyed.key_file = "  " + sshd.key_file() + " ";
  auto by_key = connect_server(keyed, sshd.key_passphrase(), quick_options());
  EXPECT_TRUE(by_key) << remote_error_debug_text(by_key.error());
}

// Three key problems, a wrong passphrase, none at all and a missing file, must give the same error
// code while the server sees no client. The host key is trusted, so it cannot be the cause.
TEST(SftpSource, WrongPassphraseFailsBeforeAnyConnection) {
  TestSshd sshd;
  SKIP_UNLESS_RUNNING(sshd);
  ServerRecord r = sshd.record();
  r.trusted_fingerprint = sshd.fingerprint();
  r.key_file = sshd.key_file();
  auto wrong = connect_server(r, std::string("wrong passphrase"), quick_options());
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().code, RemoteErrorCode::KeyFileUnreadable);
  auto none = connect_server(r, std::nullopt, quick_options());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().code, RemoteErrorCode::KeyFileUnreadable);
  r.key_file = sshd.key_file() + ".missing";
  auto missing = connect_server(r, sshd.key_passphrase(), quick_options());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, RemoteErrorCode::KeyFileUnreadable);
  // The system's own reason must reach the error text, so that a missing file can be told from a
  // bad passphrase.
  EXPECT_NE(missing.error().text.find("No such file"), std::string::npos) << missing.error().text;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // One count covers all three attempts, as they share this server's log.
  EXPECT_EQ(count(sshd.log(), "Connection from"), 0u) << sshd.log();
}

TEST(SftpSource, ListsFoldersFilesAndLinksWithoutEnteringLinks) {
  TestSshd sshd;
  SKIP_UNLESS_RUNNING(sshd);
  auto& tree = sshd.tree();
  // Also creates docs, which must exist before add_link, since that makes no parent folders.
  tree.add_folder("docs/inner");
  tree.add_file("docs/report.pdf", std::string(1234, 'x'));
  // The target is relative to the link's own folder, so it leads to docs/inner, a folder. The
  // entry must still be reported as a link and not as a folder.
  tree.add_link("docs/to-inner", "inner");
  tree.add_file("docs/name with spaces;and semicolons", "1");
  ServerRecord r = sshd.record();
  r.trusted_fingerprint = sshd.fingerprint();
  auto source = connect_server(r, sshd.password(), quick_options());
  ASSERT_TRUE(source) << remote_error_debug_text(source.error());
  auto listed = (*source)->list_remote_folder(tree / "docs");
  ASSERT_TRUE(listed) << remote_error_debug_text(listed.error());
  // inner, report.pdf, to-inner and the name with spaces; the "." and ".." that a server lists are
  // left out.
  EXPECT_EQ(listed->size(), 4u);
  EXPECT_EQ(find_entry(*listed, "."), nullptr);
  EXPECT_EQ(find_entry(*listed, ".."), nullptr);
  const RemoteEntry* inner = find_entry(*listed, "inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_TRUE(inner->is_dir);
  EXPECT_FALSE(inner->is_link);
  // Folders report size 0, whatever size the server gives for them.
  EXPECT_EQ(inner->size, 0u);
  const RemoteEntry* link = find_entry(*listed, "to-inner");
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->is_link);
  EXPECT_FALSE(link->is_dir);
  const RemoteEntry* report = find_entry(*listed, "report.pdf");
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->size, 1234u);
  // The file was written moments ago, so a zero or missing time fails this bound.
  EXPECT_GT(report->mtime, 1'600'000'000);
  EXPECT_NE(find_entry(*listed, "name with spaces;and semicolons"), nullptr);

  // The same connection goes on after a folder that is not there.
  auto missing = (*source)->list_remote_folder(tree / "nothing-here");
  // A folder that cannot be read fails only its own call; the listing after it must succeed on the
  // same source.
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, RemoteErrorCode::NotReadable);
  EXPECT_TRUE((*source)->list_remote_folder(tree.path()));
}

TEST(SftpSource, DownloadStopsPastTheLimit) {
  TestSshd sshd;
  SKIP_UNLESS_RUNNING(sshd);
  const std::string content(200'000, 'z');
  sshd.tree().add_file("big.bin", content);
  ServerRecord r = sshd.record();
  r.trusted_fingerprint = sshd.fingerprint();
  auto source = connect_server(r, sshd.password(), quick_options());
  ASSERT_TRUE(source) << remote_error_debug_text(source.error());

  std::string got;
  std::uint64_t last_progress = 0;
  // The sink appends pieces in the order they come, so a lost, repeated or reordered piece breaks
  // the comparison with content.
  DownloadSink sink = [&](std::span<const char> piece) -> Result<void> {
    got.append(piece.data(), piece.size());
    return {};
  };
  // The limit is inclusive: a file of 200000 bytes passes with a limit of exactly 200000, and the
  // last progress report equals the full size.
  auto whole = (*source)->download_remote_file(sshd.tree() / "big.bin", sink, content.size(),
                                               [&](std::uint64_t n) { last_progress = n; });
  ASSERT_TRUE(whole) << remote_error_debug_text(whole.error());
  EXPECT_EQ(got, content);
  EXPECT_EQ(last_progress, content.size());

  // The sink keeps appending to the same string, so it must be emptied before the second download
  // is measured.
  got.clear();
  // One byte less, 199999, must fail. Pieces may already have reached the sink by then, but
  // together no more than the limit.
  auto over = (*source)->download_remote_file(sshd.tree() / "big.bin", sink, content.size() - 1, {});
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().code, RemoteErrorCode::FileTooLarge);
  EXPECT_EQ(over.error().limit, content.size() - 1);
  EXPECT_LE(got.size(), content.size() - 1);

  auto missing = (*source)->download_remote_file(sshd.tree() / "absent.bin", sink, 100, {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, RemoteErrorCode::NotReadable);
  EXPECT_FALSE(missing.error().text.empty());
}

TEST(SftpSource, SilentServerTimesOutWithinItsLimits) {
  TestSshd sshd;
  SKIP_UNLESS_RUNNING(sshd);
  ServerRecord r = sshd.record();
  r.trusted_fingerprint = sshd.fingerprint();
  auto source = connect_server(r, sshd.password(), quick_options(std::chrono::seconds(1)));
  ASSERT_TRUE(source) << remote_error_debug_text(source.error());
  // Freezing comes after the sign-in. The stopped processes keep their sockets open, so the client
  // meets silence and not a closed connection.
  sshd.process().freeze();
  const auto start = std::chrono::steady_clock::now();
  auto listed = (*source)->list_remote_folder(sshd.tree().path());
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().code, RemoteErrorCode::Timeout);
  // A loose upper bound over the one-second timeout: it catches a hang without failing on a busy
  // machine.
  EXPECT_LT(waited, std::chrono::seconds(20));
  // A finished connection fails every later call.
  EXPECT_FALSE((*source)->list_remote_folder(sshd.tree().path()));
  // The source is dropped while the server is still frozen, so closing must not depend on an
  // answer. If an assertion ends the test earlier, ChildProcess::stop resumes the processes
  // itself.
  source->reset();
  sshd.process().thaw();
}

TEST(SftpSource, EntriesFromListingItems) {
  // The octal mode carries the file type above the permission bits: 040000 is a folder, 0120000 a
  // link and 0100000 a regular file.
  SftpItem dir{"d", 040755, 4096, 100};
  auto d = sftp_entry_from_dir_entry(dir);
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->is_dir);
  EXPECT_EQ(d->size, 0u);
  EXPECT_EQ(d->mtime, 100);
  // A link keeps the size it was listed with, unlike a folder, and an absent time becomes
  // kMissingTime.
  auto link = sftp_entry_from_dir_entry({"l", 0120777, 7, std::nullopt});
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->is_link);
  EXPECT_FALSE(link->is_dir);
  EXPECT_EQ(link->size, 7u);
  EXPECT_EQ(link->mtime, kMissingTime);
  // With no mode the type is unknown, and the entry passes as a plain file of size 0 instead of
  // being dropped.
  auto plain = sftp_entry_from_dir_entry({"f", std::nullopt, std::nullopt, std::nullopt});
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->is_dir || plain->is_link);
  EXPECT_EQ(plain->size, 0u);
  // The mode is that of a regular file throughout, so only the name can cause the refusal: empty,
  // the folder itself, its parent, or a name holding a slash.
  for (const char* dropped : {"", ".", "..", "a/b"})
    EXPECT_FALSE(sftp_entry_from_dir_entry({dropped, 0100644, 1, 1})) << dropped;
}

}  // namespace
}  // namespace nv
