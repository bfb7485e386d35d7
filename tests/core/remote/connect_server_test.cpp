/*
 * Checks address lookup and connecting with the real host resolver swapped for small local
 * functions, so results don't depend on DNS. The fixture zeroes the shared lookup counter before
 * each test and removes the replacement resolver after it. Tests install a resolver, build a
 * record and options through the helpers, then compare the error code or the address text. Most
 * cases end in an error, so no FTP or SSH server has to run.
 */
#include "core/remote/connect_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace nv {
namespace {

// Atomic because a lookup that outlasts its timeout is still running on another thread while the
// test carries on.
std::atomic<int> g_lookups{0};

// One private and one public address: a check that stopped at the first would let plain FTP
// through.
std::optional<AddressList> two_addresses(const std::string&, std::uint16_t port) {
  ++g_lookups;
  return AddressList{*parse_ip_literal("10.0.0.5", port), *parse_ip_literal("203.0.113.7", port)};
}

std::optional<AddressList> slow_lookup(const std::string&, std::uint16_t port) {
  ++g_lookups;
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  return AddressList{*parse_ip_literal("127.0.0.1", port)};
}

std::optional<AddressList> no_such_host(const std::string&, std::uint16_t) {
  ++g_lookups;
  return std::nullopt;
}

std::optional<AddressList> unused_port_on_loopback(const std::string&, std::uint16_t port) {
  ++g_lookups;
  return AddressList{*parse_ip_literal("127.0.0.1", port), *parse_ip_literal("::1", port)};
}

class ConnectServer : public ::testing::Test {
 protected:
  void SetUp() override { g_lookups = 0; }
  void TearDown() override { set_host_resolver_for_tests(nullptr); }
};

ServerRecord record(std::string host, ServerProtocol p, std::uint16_t port = 21) {
  ServerRecord r;
  r.host = std::move(host);
  r.protocol = p;
  r.port = port;
  return r;
}

RemoteOptions with_timeout(std::chrono::milliseconds t) {
  RemoteOptions o;
  o.timeout = t;
  return o;
}

TEST_F(ConnectServer, AddressLiteralsNeedNoLookup) {
  // This resolver fails, so a literal sent to it by mistake would yield no address as well as
  // raise the counter.
  set_host_resolver_for_tests(no_such_host);
  auto one = resolve_server_addresses(record("192.168.1.20", ServerProtocol::Ftp), std::chrono::seconds(1));
  ASSERT_TRUE(one);
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ((*one)[0].text(), "192.168.1.20:21");
  auto v6 = resolve_server_addresses(record("fe80::1", ServerProtocol::Sftp, 22), std::chrono::seconds(1));
  ASSERT_TRUE(v6);
  EXPECT_EQ((*v6)[0].text(), "[fe80::1]:22");
  EXPECT_EQ(g_lookups.load(), 0);
}

TEST_F(ConnectServer, PlainFtpNeedsEveryAddressLocal) {
  set_host_resolver_for_tests(two_addresses);
  auto refused = connect_server(record("nas.example", ServerProtocol::Ftp), std::nullopt, with_timeout(std::chrono::seconds(2)));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, RemoteErrorCode::PlainFtpRefused);
  auto literal = connect_server(record("8.8.8.8", ServerProtocol::Ftp), std::nullopt, with_timeout(std::chrono::seconds(2)));
  ASSERT_FALSE(literal);
  EXPECT_EQ(literal.error().code, RemoteErrorCode::PlainFtpRefused);
}

TEST_F(ConnectServer, LookupFailuresAndSlowLookups) {
  set_host_resolver_for_tests(no_such_host);
  // Plain FTP gives the same error as the others: with no address found there is nothing to judge
  // as local or public.
  for (auto p : {ServerProtocol::Ftp, ServerProtocol::Ftps, ServerProtocol::Sftp}) {
    auto missing = connect_server(record("nowhere.invalid", p), std::nullopt, with_timeout(std::chrono::seconds(2)));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), RemoteError::host_not_found("nowhere.invalid"));
  }
  set_host_resolver_for_tests(slow_lookup);
  const auto start = std::chrono::steady_clock::now();
  auto slow = connect_server(record("slow.example", ServerProtocol::Ftp), std::nullopt,
                             with_timeout(std::chrono::milliseconds(300)));
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error().code, RemoteErrorCode::Timeout);
  // 1200 ms lies between the 300 ms timeout and the 1500 ms lookup, so this fails if the caller
  // waits for the lookup to finish.
  EXPECT_LT(waited, std::chrono::milliseconds(1200));
  // The late answer goes nowhere.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
}

TEST_F(ConnectServer, EveryResolvedAddressIsTriedAndTheLastFailureDecides) {
  set_host_resolver_for_tests(unused_port_on_loopback);
  // A port nobody listens on: both addresses are refused.
  auto refused = connect_server(record("loop.example", ServerProtocol::Ftps, 1), std::nullopt,
                                with_timeout(std::chrono::seconds(2)));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, RemoteErrorCode::ConnectFailed);
  EXPECT_FALSE(refused.error().text.empty());
  // With no addresses there is no last failure to report, so the error text stays empty.
  EXPECT_EQ(connect_first({}, std::chrono::seconds(1)).error(), RemoteError::connect_failed(""));
}

}  // namespace
}  // namespace nv
