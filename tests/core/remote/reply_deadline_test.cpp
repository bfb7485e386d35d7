// A server that answers a byte at a time is given up as surely as a silent
// one: each reply, handshake and listing has a deadline for the whole of it,
// not a limit on the silence between bytes. Real servers (pure-ftpd, sshd)
// behind a proxy that trickles what they send, and the scripted FTP server.
#include <gtest/gtest.h>

#include <chrono>

#include "core/remote/connect_server.h"
#include "fake_ftp_server.h"
#include "support/temp_dir.h"
#include "test_certs.h"
#include "test_servers.h"
#include "trickle_proxy.h"

namespace nv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

RemoteOptions limit_of(std::chrono::milliseconds t) {
  RemoteOptions o;
  o.timeout = t;
  return o;
}

// The scripted server as a plain FTP record.
ServerRecord plain_ftp_record(const nv::testing::FakeFtpServer& fake) {
  ServerRecord r;
  r.host = "127.0.0.1";
  r.port = static_cast<std::uint16_t>(fake.port());
  r.protocol = ServerProtocol::Ftp;
  return r;
}

// Connects (and lists the server folder when `list`) through a proxy that
// trickles a byte every 100 ms, well within T = 1 s each: the whole reply
// must still come within T. Gives the error and how long it took.
std::pair<RemoteError, Clock::duration> trickled(ServerRecord r, const std::optional<std::string>& secret,
                                                 const std::string& trigger, bool list) {
  nv::testing::TrickleProxy proxy(r.port, 100ms, trigger);
  r.port = static_cast<std::uint16_t>(proxy.port());
  const auto start = Clock::now();
  auto source = connect_server(r, secret, limit_of(1s));
  if (!source) return {source.error(), Clock::now() - start};
  if (!list) return {RemoteError::server_error("connected"), Clock::now() - start};
  const auto listing_start = Clock::now();
  auto listed = (*source)->list_remote_folder("/");
  if (listed) return {RemoteError::server_error("listed"), Clock::now() - listing_start};
  return {listed.error(), Clock::now() - listing_start};
}

TEST(ReplyDeadline, TricklingServerIsGivenUpWithinTheLimitOnEveryProtocol) {
  nv::testing::TempDir certs("nvfind-certs");
  nv::testing::CertSpec spec;
  spec.ip_addresses = {"127.0.0.1"};
  const nv::testing::CertFiles cert = nv::testing::make_certificate(certs.path(), "server", spec);
  nv::testing::TestPureFtpd ftp(std::nullopt);
  nv::testing::TestPureFtpd ftps(cert);
  nv::testing::TestSshd sshd;
  for (const std::string* why : {&ftp.unavailable(), &ftps.unavailable(), &sshd.unavailable()})
    if (!why->empty()) GTEST_SKIP() << *why;

  ServerRecord ftps_record = ftps.record(ServerProtocol::Ftps);
  ftps_record.trusted_fingerprint = cert.fingerprint;
  ServerRecord sftp_record = sshd.record();
  sftp_record.trusted_fingerprint = sshd.fingerprint();
  struct Case {
    const char* label;
    ServerRecord record;
    std::optional<std::string> secret;
    std::string trigger;  // what the client sends before the trickle starts
    bool list;
  } cases[] = {
      // The CWD reply passes; the PASV reply of the listing trickles.
      {"FTP reply", ftp.record(ServerProtocol::Ftp), ftp.password(), "CWD ", true},
      // The 234 reply to AUTH TLS passes; the TLS handshake trickles.
      {"FTPS handshake", ftps_record, ftps.password(), "AUTH TLS", false},
      // The SSH banner and key exchange trickle.
      {"SFTP handshake", sftp_record, sshd.password(), "", false},
  };
  for (const Case& c : cases) {
    const auto [error, took] = trickled(c.record, c.secret, c.trigger, c.list);
    EXPECT_EQ(error.code, RemoteErrorCode::Timeout) << c.label << ": " << remote_error_debug_text(error);
    // Well before the proxy gives up at 10 s, which a client without a
    // whole-reply deadline would wait for (and then fail otherwise).
    EXPECT_LT(took, 9s) << c.label;
  }
}

TEST(ReplyDeadline, ListingSentAByteAtATimeEndsAtItsWholeDeadline) {
  // 1,500 bytes, one per 20 ms: 30 s in all, never 250 ms of silence. A
  // listing may take 4 × T = 1 s.
  nv::testing::FakeFtpScript script;
  script.mlsd_lines.clear();
  for (int i = 0; i < 60; ++i) script.mlsd_lines.push_back("type=file;size=1; file" + std::to_string(i));
  script.listing_byte_delay_ms = 20;
  nv::testing::FakeFtpServer fake(script);
  auto source = connect_server(plain_ftp_record(fake), std::nullopt, limit_of(250ms));
  ASSERT_TRUE(source) << remote_error_debug_text(source.error());
  const auto start = Clock::now();
  auto listed = (*source)->list_remote_folder("/");
  const auto took = Clock::now() - start;
  ASSERT_FALSE(listed) << "listed " << listed->size() << " entries";
  EXPECT_EQ(listed.error().code, RemoteErrorCode::Timeout) << remote_error_debug_text(listed.error());
  EXPECT_LT(took, 5s);
}

TEST(ReplyDeadline, ListingOfEndlessBytesWithoutLineEndsEndsAtItsWholeDeadline) {
  // Nothing here is a line, so no cap counts it, and no read ever waits.
  nv::testing::FakeFtpScript script;
  script.listing_endless_junk = true;
  nv::testing::FakeFtpServer fake(script);
  auto source = connect_server(plain_ftp_record(fake), std::nullopt, limit_of(250ms));
  ASSERT_TRUE(source) << remote_error_debug_text(source.error());
  const auto start = Clock::now();
  auto listed = (*source)->list_remote_folder("/");
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().code, RemoteErrorCode::Timeout) << remote_error_debug_text(listed.error());
  EXPECT_LT(Clock::now() - start, 5s);
}

}  // namespace
}  // namespace nv
