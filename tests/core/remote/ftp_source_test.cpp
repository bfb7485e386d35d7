// The FTP and FTPS client against pure-ftpd (MLSD, explicit TLS), pyftpdlib
// (LIST) and a scripted fake server (reply-level cases).
#include "core/remote/ftp_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "core/remote/connect_server.h"
#include "core/remote/ftp_tls.h"
#include "fake_ftp_server.h"
#include "support/temp_dir.h"
#include "test_certs.h"
#include "test_servers.h"

namespace nv {
namespace {

using testing::CertFiles;
using testing::CertSpec;
using testing::FakeFtpScript;
using testing::FakeFtpServer;
using testing::TestPureFtpd;
using testing::TestPyFtpd;

// GTEST_SKIP returns from the function it stands in, so use this directly in a test body; in a
// helper it would leave just the helper. An empty unavailable() counts as running.
#define SKIP_UNLESS_RUNNING(server) \
  if (!(server).unavailable().empty()) GTEST_SKIP() << (server).unavailable()

RemoteOptions options_with(std::chrono::milliseconds t) {
  RemoteOptions o;
  o.timeout = t;
  return o;
}
// Long enough for a real server and a TLS handshake on a busy machine; the stall test sets a much
// shorter limit of its own.
RemoteOptions quick() { return options_with(std::chrono::seconds(10)); }

// The pointer goes into the caller's vector, so it holds only while that vector lives and is not
// changed. Null means no such name.
const RemoteEntry* find_entry(const std::vector<RemoteEntry>& entries, const std::string& name) {
  auto it = std::find_if(entries.begin(), entries.end(), [&](const RemoteEntry& e) { return e.name == name; });
  return it == entries.end() ? nullptr : &*it;
}

struct Collected {
  std::string bytes;
  // The sink keeps a pointer to this object, which must outlive it and stay in place. Bytes are
  // appended, so clear them before a second download if its size is checked.
  DownloadSink sink() {
    return [this](std::span<const char> piece) -> Result<void> {
      bytes.append(piece.data(), piece.size());
      return {};
    };
  }
};

// The address entry matches the host the tests connect to, so an untrusted issuer is what such a
// certificate fails on unless expired is set.
CertFiles self_signed(const nv::testing::TempDir& dir, const std::string& name, bool expired = false) {
  CertSpec spec;
  spec.ip_addresses = {"127.0.0.1"};
  spec.expired = expired;
  return nv::testing::make_certificate(dir.path(), name, spec);
}

// SSL_CERT_FILE for one test, and the process's root store built again.
class SystemRoots {
 public:
  // The variable belongs to the whole process, so tests using this must not run side by side in
  // one process. It has to be set before the store is reset, or the store could be built from the
  // previous path.
  explicit SystemRoots(const std::string& file) {
    ::setenv("SSL_CERT_FILE", file.c_str(), 1);
    ::unsetenv("SSL_CERT_DIR");
    reset_system_root_store_for_tests();
  }
  ~SystemRoots() {
    ::unsetenv("SSL_CERT_FILE");
    // Without a second reset, later tests would go on with the roots of this one.
    reset_system_root_store_for_tests();
  }
};

// Puts four entries in /docs: a folder, two files and a link. The listing tests rely on these
// names, on the 1234 bytes and on that count.
void fill_tree(nv::testing::ServedTree& tree) {
  tree.add_folder("docs/inner");
  tree.add_file("docs/report.pdf", std::string(1234, 'r'));
  tree.add_file("docs/name with spaces", "x");
  tree.add_link("docs/to-inner", "inner");
}

TEST(FtpsSource, UntrustedCertificateGivesItsFingerprintThenTrustingItConnects) {
  nv::testing::TempDir certs("nvfind-certs");
  const CertFiles cert = self_signed(certs, "server");
  TestPureFtpd server(cert);
  SKIP_UNLESS_RUNNING(server);
  fill_tree(server.tree());
  // The test creates no such file, so this bundle adds no roots and the self-signed certificate
  // stays unknown to the system.
  SystemRoots roots(certs / "no-such-bundle.pem");

  ServerRecord r = server.record(ServerProtocol::Ftps);
  auto refused = connect_server(r, server.password(), quick());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, RemoteErrorCode::CertificateNotTrusted);
  // "SHA256:" is 7 characters, 32 bytes take 64 hex digits, and 31 colons stand between them: 7 +
  // 64 + 31 = 102.
  EXPECT_EQ(refused.error().text.size(), 102u);
  EXPECT_EQ(refused.error().text, cert.fingerprint);

  // The value from the refusal is what makes the second attempt succeed; server, password and
  // roots stay the same.
  r.trusted_fingerprint = cert.fingerprint;
  auto source = connect_server(r, server.password(), quick());
  ASSERT_TRUE(source) << remote_error_debug_text(source.error());
  // pure-ftpd announces MLSD: sizes, times and kinds come from its facts.
  auto listed = (*source)->list_remote_folder("/docs");
  ASSERT_TRUE(listed) << remote_error_debug_text(listed.error());
  ASSERT_NE(find_entry(*listed, "report.pdf"), nullptr);
  EXPECT_EQ(find_entry(*listed, "report.pdf")->size, 1234u);
  // This bound lies in September 2020; the file was written moments ago, so a correctly read time
  // is far above it.
  EXPECT_GT(find_entry(*listed, "report.pdf")->mtime, 1'600'000'000);
  ASSERT_NE(find_entry(*listed, "inner"), nullptr);
  EXPECT_TRUE(find_entry(*listed, "inner")->is_dir);
  EXPECT_NE(find_entry(*listed, "name with spaces"), nullptr);
  // The folder's own entry must not appear, or a walk through the tree would enter the same folder
  // again.
  EXPECT_EQ(find_entry(*listed, "."), nullptr);

  Collected got;
  // The limit equals the file's size, so this also shows that a file of exactly the limit is let
  // through.
  auto whole = (*source)->download_remote_file("/docs/report.pdf", got.sink(), 1234, {});
  ASSERT_TRUE(whole) << remote_error_debug_text(whole.error());
  EXPECT_EQ(got.bytes, std::string(1234, 'r'));
}

TEST(FtpsSource, ConfirmedCertificateIsTrustedEvenExpiredOrMisnamed) {
  nv::testing::TempDir certs("nvfind-certs");
  CertSpec spec;
  spec.dns_names = {"somewhere.else.example"};
  spec.expired = true;
  const CertFiles cert = nv::testing::make_certificate(certs.path(), "odd", spec);
  TestPureFtpd server(cert);
  SKIP_UNLESS_RUNNING(server);
  SystemRoots roots(cert.cert_pem);  // even a system that knows it refuses it: expired, other name
  ServerRecord r = server.record(ServerProtocol::Ftps);
  auto refused = connect_server(r, server.password(), quick());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, RemoteErrorCode::CertificateNotTrusted);
  // The certificate is still expired and still names another host; a matching fingerprint
  // outweighs both.
  r.trusted_fingerprint = cert.fingerprint;
  auto source = connect_server(r, server.password(), quick());
  ASSERT_TRUE(source) << remote_error_debug_text(source.error());
  // A listing needs its own data connection, so this checks more than the login.
  EXPECT_TRUE((*source)->list_remote_folder("/"));
}

TEST(FtpsSource, LocalAuthorityThroughTheSystemRootsChecksTheHostName) {
  nv::testing::TempDir certs("nvfind-certs");
  CertSpec ca_spec;
  ca_spec.common_name = "nvfind test CA";
  ca_spec.is_ca = true;
  // The root bundle below holds this certificate and not the leaf, so trust has to come through
  // the leaf's signature.
  const CertFiles ca = nv::testing::make_certificate(certs.path(), "ca", ca_spec);
  CertSpec leaf_spec;
  // Both kinds of name are needed, because the loop connects once by address and once by name.
  leaf_spec.dns_names = {"localhost"};
  leaf_spec.ip_addresses = {"127.0.0.1"};
  const CertFiles leaf = nv::testing::make_certificate(certs.path(), "leaf", leaf_spec, &ca);
  TestPureFtpd server(leaf);
  SKIP_UNLESS_RUNNING(server);
  SystemRoots roots(ca.cert_pem);

  // By address (no SNI is sent for an address) and by name.
  for (const char* host : {"127.0.0.1", "localhost"}) {
    ServerRecord r = server.record(ServerProtocol::Ftps, host);
    auto source = connect_server(r, server.password(), quick());
    ASSERT_TRUE(source) << host << ": " << remote_error_debug_text(source.error());
    EXPECT_TRUE((*source)->list_remote_folder("/")) << host;
    // A different confirmed fingerprint does not stop a certificate the system trusts.
    r.trusted_fingerprint = "SHA256:00";
    EXPECT_TRUE(connect_server(r, server.password(), quick())) << host;
  }
}

TEST(FtpsSource, LocalAuthorityCertificateForAnotherNameIsRefused) {
  nv::testing::TempDir certs("nvfind-certs");
  CertSpec ca_spec;
  ca_spec.is_ca = true;
  const CertFiles ca = nv::testing::make_certificate(certs.path(), "ca", ca_spec);
  CertSpec leaf_spec;
  // The signature leads to a trusted root, which leaves the name as the reason for the refusal.
  leaf_spec.dns_names = {"other.example"};
  const CertFiles leaf = nv::testing::make_certificate(certs.path(), "leaf", leaf_spec, &ca);
  TestPureFtpd server(leaf);
  SKIP_UNLESS_RUNNING(server);
  SystemRoots roots(ca.cert_pem);
  auto refused = connect_server(server.record(ServerProtocol::Ftps), server.password(), quick());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, RemoteErrorCode::CertificateNotTrusted);
  // The fingerprint shown is that of the server's own certificate, not of the authority that
  // signed it.
  EXPECT_EQ(refused.error().text, leaf.fingerprint);
}

TEST(FtpsSource, LoginErrorsAndMissingItems) {
  nv::testing::TempDir certs("nvfind-certs");
  const CertFiles cert = self_signed(certs, "server");
  TestPureFtpd server(cert);
  SKIP_UNLESS_RUNNING(server);
  server.tree().add_file("f.bin", std::string(70'000, 'f'));
  ServerRecord r = server.record(ServerProtocol::Ftps);
  // With the certificate already confirmed, the failures below come from the login and the paths,
  // not from TLS.
  r.trusted_fingerprint = cert.fingerprint;

  auto wrong = connect_server(r, std::string("wrong password"), quick());
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().code, RemoteErrorCode::LoginRefused);

  auto source = connect_server(r, server.password(), quick());
  ASSERT_TRUE(source) << remote_error_debug_text(source.error());
  auto no_folder = (*source)->list_remote_folder("/missing");
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error().code, RemoteErrorCode::NotReadable);
  // The server's reply code leads the text, so the user sees its own reason.
  EXPECT_TRUE(no_folder.error().text.starts_with("[550] ")) << no_folder.error().text;
  // The connection goes on after a refused folder.
  ASSERT_TRUE((*source)->list_remote_folder("/"));

  Collected got;
  auto no_file = (*source)->download_remote_file("/missing.bin", got.sink(), 100, {});
  ASSERT_FALSE(no_file);
  EXPECT_EQ(no_file.error().code, RemoteErrorCode::NotReadable);
  EXPECT_TRUE(no_file.error().text.starts_with("[550]")) << no_file.error().text;

  // The sink is shared with the failed download above; a total of exactly 70,000 also shows that
  // the failure delivered nothing.
  auto exact = (*source)->download_remote_file("/f.bin", got.sink(), 70'000, {});
  ASSERT_TRUE(exact) << remote_error_debug_text(exact.error());
  EXPECT_EQ(got.bytes.size(), 70'000u);

  got.bytes.clear();
  // One byte under the file's size is enough to fail, and the error carries the limit that was
  // passed in.
  auto over = (*source)->download_remote_file("/f.bin", got.sink(), 69'999, {});
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().code, RemoteErrorCode::FileTooLarge);
  EXPECT_EQ(over.error().limit, 69'999u);
  // How much arrives before the stop depends on the size of the reads, but the sink must never get
  // more than the limit.
  EXPECT_LE(got.bytes.size(), 69'999u);
}

TEST(FtpSource, PlainFtpOnTheLocalNetworkAndNamesThatWouldInjectCommands) {
  TestPureFtpd server(std::nullopt);
  SKIP_UNLESS_RUNNING(server);
  // The folder must exist: listing it at the end then also shows that the "RMD ok" in one of the
  // bad paths was not carried out.
  server.tree().add_folder("ok");
  auto source = connect_server(server.record(ServerProtocol::Ftp), server.password(), quick());
  ASSERT_TRUE(source) << remote_error_debug_text(source.error());
  // A line end closes an FTP command, so "/ok\r\nDELE x" would reach the server as two commands.
  // The third path needs its length of 5, since without it the string would end at the zero byte
  // and become the valid "/ok".
  for (std::string bad : {std::string("/ok\r\nDELE x"), std::string("/ok\nRMD ok"), std::string("/ok\0x", 5)}) {
    auto refused = (*source)->list_remote_folder(bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, RemoteErrorCode::NotReadable);
    Collected got;
    auto no_download = (*source)->download_remote_file(bad, got.sink(), 10, {});
    ASSERT_FALSE(no_download);
    EXPECT_EQ(no_download.error().code, RemoteErrorCode::NotReadable);
  }
  // Nothing reached the server: the connection is still in step.
  EXPECT_TRUE((*source)->list_remote_folder("/ok"));
}

TEST(FtpSource, ListFormFromPyftpdlib) {
  TestPyFtpd server(std::nullopt);
  SKIP_UNLESS_RUNNING(server);
  fill_tree(server.tree());
  auto source = connect_server(server.record(ServerProtocol::Ftp), server.password(), quick());
  ASSERT_TRUE(source) << remote_error_debug_text(source.error());
  auto listed = (*source)->list_remote_folder("/docs");
  ASSERT_TRUE(listed) << remote_error_debug_text(listed.error());
  ASSERT_NE(find_entry(*listed, "report.pdf"), nullptr);
  EXPECT_EQ(find_entry(*listed, "report.pdf")->size, 1234u);
  EXPECT_NE(find_entry(*listed, "report.pdf")->mtime, kMissingTime);
  ASSERT_NE(find_entry(*listed, "inner"), nullptr);
  EXPECT_TRUE(find_entry(*listed, "inner")->is_dir);
  // In LIST form a link reads "to-inner -> inner"; finding it under this name shows that the
  // target was cut off.
  ASSERT_NE(find_entry(*listed, "to-inner"), nullptr);
  EXPECT_TRUE(find_entry(*listed, "to-inner")->is_link);
  EXPECT_FALSE(find_entry(*listed, "to-inner")->is_dir);
  EXPECT_NE(find_entry(*listed, "name with spaces"), nullptr);
  // The log proves which command was used; the entries alone could have come from either form.
  EXPECT_NE(server.log().find("LIST"), std::string::npos);
  EXPECT_EQ(server.log().find("MLSD"), std::string::npos);
}

TEST(FtpsSource, ListFormOverTlsFromPyftpdlib) {
  nv::testing::TempDir certs("nvfind-certs");
  const CertFiles cert = self_signed(certs, "py");
  TestPyFtpd server(cert);
  SKIP_UNLESS_RUNNING(server);
  fill_tree(server.tree());
  ServerRecord r = server.record(ServerProtocol::Ftps);
  r.trusted_fingerprint = cert.fingerprint;
  auto source = connect_server(r, server.password(), quick());
  ASSERT_TRUE(source) << remote_error_debug_text(source.error());
  auto listed = (*source)->list_remote_folder("/docs");
  ASSERT_TRUE(listed) << remote_error_debug_text(listed.error());
  // The four items from fill_tree, with no "." or ".." among them.
  EXPECT_EQ(listed->size(), 4u);
  Collected got;
  EXPECT_TRUE((*source)->download_remote_file("/docs/report.pdf", got.sink(), 5000, {}));
  EXPECT_EQ(got.bytes.size(), 1234u);
}

// Plain FTP is accepted for this record because the host is a loopback address. An empty user
// stands for an anonymous login.
ServerRecord fake_record(const FakeFtpServer& fake, const std::string& user = "bob") {
  ServerRecord r;
  r.host = "127.0.0.1";
  r.user = user;
  r.port = static_cast<std::uint16_t>(fake.port());
  r.protocol = ServerProtocol::Ftp;
  return r;
}

TEST(FtpFake, LoginWithoutPasswordRefusedTypeAndPublicPasvAddress) {
  FakeFtpScript script;
  // USER alone completes the login, so the password given below must not be sent; the check for
  // PASS at the end covers this.
  script.user_reply = 230;
  // A server that refuses TYPE must not cost the login or the listing.
  script.type_reply = "504 type not supported";
  script.pasv_host = "8,8,8,8";  // behind NAT: its public address; reached at its own
  FakeFtpServer fake(script);
  auto source = connect_server(fake_record(fake), std::string("secret"), quick());
  ASSERT_TRUE(source) << remote_error_debug_text(source.error());
  auto listed = (*source)->list_remote_folder("/");
  ASSERT_TRUE(listed) << remote_error_debug_text(listed.error());
  // These are the script's two default MLSD lines. The fake listens on loopback alone, so getting
  // them shows that the client took the port from the PASV reply and ignored 8.8.8.8.
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].name, "a.txt");
  EXPECT_TRUE((*listed)[1].is_dir);
  EXPECT_FALSE(fake.received("PASS"));
  EXPECT_TRUE(fake.received("MLSD"));
}

// Either MLSD or MLST among the features selects MLSD, in upper or lower case. A list naming
// neither, or a refused FEAT, falls back to LIST.
TEST(FtpFake, FeatChoosesTheListingCommand) {
  struct Case {
    std::vector<std::string> feat;
    const char* want;
  } cases[] = {
      {{"211-Features:", " mlsd", "211 End"}, "MLSD"},
      {{"211-Features:", " MLST type*;", "211 End"}, "MLSD"},
      {{"211-Features:", " SIZE", " MDTM", "211 End"}, "LIST"},
      {{"500 FEAT not understood"}, "LIST"},
  };
  for (const auto& c : cases) {
    FakeFtpScript script;
    script.feat_reply = c.feat;
    // A new server for each case, because the command record is never cleared and an earlier case
    // could satisfy received().
    FakeFtpServer fake(script);
    auto source = connect_server(fake_record(fake, ""), std::nullopt, quick());
    ASSERT_TRUE(source) << remote_error_debug_text(source.error());
    auto listed = (*source)->list_remote_folder("/");
    ASSERT_TRUE(listed) << c.want;
    // Both default listings hold two entries, so the count is the same whichever command was
    // chosen.
    EXPECT_EQ(listed->size(), 2u) << c.want;
    EXPECT_TRUE(fake.received(c.want)) << c.want;
    // No user: anonymous with the empty password.
    EXPECT_TRUE(fake.received("USER anonymous"));
  }
}

TEST(FtpFake, ErrorReplies) {
  {
    FakeFtpScript script;
    // Not a 1xx reply, so the fake sends no data and no 226. The control connection stays in step,
    // which the second folder below depends on.
    script.list_reply = "425 can't open data connection";
    FakeFtpServer fake(script);
    auto source = connect_server(fake_record(fake), std::string("pw"), quick());
    ASSERT_TRUE(source);
    auto listed = (*source)->list_remote_folder("/");
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().code, RemoteErrorCode::ServerError);
    // The command is named because the default FEAT reply offers MLST, which selects MLSD.
    EXPECT_EQ(listed.error().text, "MLSD: Invalid response: [425] can't open data connection");
    // The fake answers 550 to CWD for exactly this path, so the failure comes before any transfer
    // is asked for.
    auto cwd = (*source)->list_remote_folder("/missing");
    ASSERT_FALSE(cwd);
    EXPECT_EQ(cwd.error().code, RemoteErrorCode::NotReadable);
    EXPECT_EQ(cwd.error().text, "[550] no such folder");
  }
  {
    FakeFtpScript script;
    script.pass_reply = "530 login incorrect";
    FakeFtpServer fake(script);
    auto refused = connect_server(fake_record(fake), std::string("pw"), quick());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, RemoteErrorCode::LoginRefused);
  }
  {
    FakeFtpScript script;
    // A well-formed refusal: its code and text are passed on, unlike the next case.
    script.welcome = "421 too many users";
    FakeFtpServer fake(script);
    auto refused = connect_server(fake_record(fake), std::string("pw"), quick());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, RemoteErrorCode::ServerError);
    EXPECT_EQ(refused.error().text, "Invalid response: [421] too many users");
  }
  {
    FakeFtpScript script;
    // Without a three-digit code the line is no FTP reply, so the error speaks of syntax and does
    // not quote the server.
    script.welcome = "hello there";
    FakeFtpServer fake(script);
    auto refused = connect_server(fake_record(fake), std::string("pw"), quick());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "Response contains an invalid syntax");
  }
  {
    FakeFtpScript script;
    // The 550 arrives where the opening 150 was due, after the data connection was already
    // accepted.
    script.retr_missing = true;
    FakeFtpServer fake(script);
    auto source = connect_server(fake_record(fake), std::string("pw"), quick());
    ASSERT_TRUE(source);
    Collected got;
    auto missing = (*source)->download_remote_file("/x", got.sink(), 100, {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, RemoteErrorCode::NotReadable);
    EXPECT_EQ(missing.error().text, "[550] no such file");
  }
}

TEST(FtpFake, ListingLongerThanItsCapsEndsTheFolderWithAClearError) {
  // 50,000 lines: a server that would go on for ever, cut short by the caps
  // (the real ones are a million items and 256 MiB, far above real folders).
  FakeFtpScript script;
  // Each line is 22 to 26 bytes long, about 1.29 million bytes in all: well past the small caps
  // below and well under 256 MiB.
  script.extra_listing_lines = 50'000;
  struct Case {
    const char* label;
    std::uint64_t max_items;
    std::uint64_t max_bytes;
    bool complete;
  } cases[] = {
      {"items", 1000, 256ull << 20, false},
      {"bytes", 1'000'000, 64 * 1024, false},
      {"within both", 1'000'000, 256ull << 20, true},
  };
  for (const Case& c : cases) {
    FakeFtpServer fake(script);
    // The caps travel in the options given to connect_server and so hold for the life of that
    // source.
    RemoteOptions o = quick();
    o.listing.max_items = c.max_items;
    o.listing.max_bytes = c.max_bytes;
    auto source = connect_server(fake_record(fake), std::string("pw"), o);
    ASSERT_TRUE(source) << c.label;
    auto listed = (*source)->list_remote_folder("/");
    if (c.complete) {
      ASSERT_TRUE(listed) << c.label << ": " << remote_error_debug_text(listed.error());
      // The 50,000 generated lines plus the script's two default ones.
      EXPECT_EQ(listed->size(), 50'002u) << c.label;
      continue;
    }
    ASSERT_FALSE(listed) << c.label << ": listed " << listed->size();
    EXPECT_EQ(listed.error().code, RemoteErrorCode::ServerError) << c.label;
    EXPECT_NE(listed.error().text.find("listing is too long"), std::string::npos) << listed.error().text;
    // The connection was out of step when the listing stopped: it is done.
    EXPECT_FALSE((*source)->list_remote_folder("/")) << c.label;
  }
}

TEST(FtpFake, StalledDownloadTimesOutAndIsAborted) {
  FakeFtpScript script;
  script.file_content = std::string(10'000, 'd');
  // The server sends 4,000 of the 10,000 bytes and falls silent with the data connection open, so
  // the client can tell from nothing but its own timeout.
  script.stall_after = 4000;
  FakeFtpServer fake(script);
  auto source = connect_server(fake_record(fake), std::string("pw"), options_with(std::chrono::milliseconds(800)));
  ASSERT_TRUE(source);
  Collected got;
  const auto start = std::chrono::steady_clock::now();
  // The limit is far above the file's size, so it can't be what ends this download.
  auto stalled = (*source)->download_remote_file("/f", got.sink(), 1'000'000, {});
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error().code, RemoteErrorCode::Timeout);
  // Bytes that came before the stall have already gone to the sink; a caller must expect a partial
  // file after an error.
  EXPECT_EQ(got.bytes.size(), 4000u);
  // A loose bound on the 800 ms timeout plus the exchange for ABOR; it catches a client that waits
  // on without end.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The fake reads no command while it stalls, so it can see ABOR only after the client has closed
  // the data connection.
  EXPECT_TRUE(fake.received("ABOR"));
}

TEST(FtpFake, DownloadLimitStopsTheTransfer) {
  FakeFtpScript script;
  script.file_content = std::string(100'000, 'd');
  FakeFtpServer fake(script);
  auto source = connect_server(fake_record(fake), std::string("pw"), quick());
  ASSERT_TRUE(source);
  Collected got;
  std::uint64_t progress = 0;
  // The callback receives a running total, not the size of each piece: the last value equals the
  // whole file.
  auto exact = (*source)->download_remote_file("/f", got.sink(), 100'000, [&](std::uint64_t n) { progress = n; });
  ASSERT_TRUE(exact) << remote_error_debug_text(exact.error());
  EXPECT_EQ(got.bytes.size(), 100'000u);
  EXPECT_EQ(progress, 100'000u);
  // Needed because the sink appends; the first 100,000 bytes would break the check after the
  // second download.
  got.bytes.clear();
  // The second transfer uses the same source, so the first must have read its closing 226 and left
  // the connection in step.
  auto over = (*source)->download_remote_file("/f", got.sink(), 99'999, {});
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().code, RemoteErrorCode::FileTooLarge);
  EXPECT_LE(got.bytes.size(), 99'999u);
}

TEST(FtpCopyDownload, ReadFailuresAndSinkFailures) {
  // Builds a read function that plays back a list of results, one per call. List and position are
  // shared, so copies of the function go on from the same place. There is no check for the end, so
  // a list must finish with an error unless the sink fails first.
  auto reader = [](std::vector<FtpResult<size_t>> steps) {
    auto shared = std::make_shared<std::vector<FtpResult<size_t>>>(std::move(steps));
    auto index = std::make_shared<size_t>(0);
    return [shared, index](char*, size_t) -> FtpResult<size_t> { return (*shared)[(*index)++]; };
  };
  Collected got;
  // Ten bytes arrive before the timeout, so the error has to be passed on even after a good read.
  // The buffer is never filled; the byte contents don't matter here.
  auto timed_out = ftp_copy_download(reader({size_t{10}, std::unexpected(FtpError::io({NetErrorKind::TimedOut, "t"}))}),
                                     got.sink(), 100, {});
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error().code, RemoteErrorCode::Timeout);
  auto reset = ftp_copy_download(reader({std::unexpected(FtpError::io({NetErrorKind::Closed, "Connection reset"}))}),
                                 got.sink(), 100, {});
  ASSERT_FALSE(reset);
  // The network error's own text is kept, so the user sees the cause and not just that the
  // connection failed.
  EXPECT_EQ(reset.error(), RemoteError::connect_failed("Connection reset"));
  DownloadSink full = [](std::span<const char>) -> Result<void> { return fail(IoError::other("No space left")); };
  // One step is enough: the sink refuses the first piece, and the copy must stop there without
  // reading again.
  auto sink_failed = ftp_copy_download(reader({size_t{10}}), full, 100, {});
  ASSERT_FALSE(sink_failed);
  EXPECT_EQ(sink_failed.error(), RemoteError::server_error("No space left"));
}

// Reply codes decide the kind of error: 530 is a refused login and drops the server's text, 553
// concerns the path and keeps it in brackets, and 425 is a general server error. A network timeout
// gets its own code, while other network failures count as a failed connection.
TEST(FtpErrors, Table) {
  struct Case {
    FtpError in;
    RemoteError want;
  } cases[] = {
      {FtpError::io({NetErrorKind::TimedOut, "x"}), RemoteError::timeout()},
      {FtpError::io({NetErrorKind::Other, "public data address"}), RemoteError::connect_failed("public data address")},
      {FtpError::unexpected(530, "no"), RemoteError::login_refused()},
      {FtpError::unexpected(553, "bad name"), RemoteError::not_readable("[553] bad name")},
      {FtpError::unexpected(425, "no data"), RemoteError::server_error("Invalid response: [425] no data")},
      {FtpError::bad_reply(), RemoteError::server_error("Response contains an invalid syntax")},
      {FtpError::tls("handshake"), RemoteError::server_error("Secure error: handshake")},
      {FtpError::bad_address("x"), RemoteError::server_error("Invalid address: x")},
  };
  for (const auto& c : cases) EXPECT_EQ(ftp_error_to_remote_error(c.in), c.want) << c.want.text;
  // The command's name is added to general server errors. The 550 in the next check stays "[550]
  // gone" without "CWD", since it is about the path and not the command.
  EXPECT_EQ(ftp_command_error("LIST", FtpError::unexpected(425, "no")).text, "LIST: Invalid response: [425] no");
  EXPECT_EQ(ftp_command_error("CWD", FtpError::unexpected(550, "gone")), RemoteError::not_readable("[550] gone"));
}

TEST(FtpPassiveConnector, PlainFtpRefusesPublicDataAddresses) {
  auto a = parse_ip_literal("203.0.113.7", 21);
  ASSERT_TRUE(a);
  // The address is judged before any connection is tried, so the expected text is this reason and
  // not a timeout after the one second allowed.
  auto refused = ftp_passive_connector(*a, std::chrono::seconds(1), /*local_only=*/true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "public data address");
}

TEST(CertificateFingerprint, TwoUpperCaseDigitsPerByte) {
  // Find an input whose digest starts with 0x0A.
  for (int i = 0; i < 100000; ++i) {
    // About one digest in 256 starts with this byte, so a match normally comes within a few
    // hundred tries. It has to be below 0x10: printed without padding it would be "A" and not
    // "0A".
    std::string data = std::to_string(i);
    std::string fp = certificate_fingerprint(
        std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(data.data()), data.size()));
    ASSERT_EQ(fp.size(), 102u);
    // Position 7 is the first digit after "SHA256:".
    if (fp.compare(7, 2, "0A") == 0) {
      EXPECT_EQ(fp[9], ':');
      // The prefix has to be skipped here, as its letters S and H are outside the allowed set.
      for (char c : fp.substr(7)) EXPECT_TRUE(c == ':' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << fp;
      return;
    }
  }
  FAIL() << "no digest starting with 0A";
}

}  // namespace
}  // namespace nv
