/*
 * Resolves a server record to addresses and hands them to the connect function of its protocol.
 * The lookup runs on a detached thread that has its own copies of host and port and shares only
 * the reply channel, so a caller whose time is up can return while the lookup still blocks.
 * g_resolver, read once per lookup, chooses between a replacement and getaddrinfo.
 */
#include "core/remote/connect_server.h"

#include <netdb.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "core/base/channel.h"
#include "core/remote/ftp_source.h"
#include "core/remote/sftp_source.h"

namespace nv {

namespace {

// Atomic because lookup threads read it while another thread may be setting it.
std::atomic<HostResolver> g_resolver{nullptr};

std::optional<AddressList> system_resolve(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type getaddrinfo would list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return std::nullopt;
  AddressList out;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    // The length test bounds the memcpy below.
    if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    SocketAddress s;
    std::memcpy(&s.storage, a->ai_addr, a->ai_addrlen);
    s.length = a->ai_addrlen;
    out.push_back(s);
  }
  ::freeaddrinfo(found);
  return out;
}

// One answer: the addresses, or nothing for a failed lookup.
using LookupReply = std::optional<AddressList>;

void resolve_host_thread(std::string host, std::uint16_t port, std::shared_ptr<Channel<LookupReply>> reply) {
  HostResolver r = g_resolver.load();
  LookupReply answer = r != nullptr ? r(host, port) : system_resolve(host, port);
  // The caller may have given up; then nobody reads this.
  reply->send(std::move(answer));
}

}  // namespace

void set_host_resolver_for_tests(HostResolver resolver) { g_resolver.store(resolver); }

RemoteResult<AddressList> resolve_server_addresses(const ServerRecord& record, std::chrono::nanoseconds timeout) {
  if (auto literal = parse_ip_literal(record.host, record.port)) return AddressList{*literal};
  // A NUL would end the name early for the resolver: some other host.
  if (record.host.find('\0') != std::string::npos) return fail(RemoteError::host_not_found(record.host));
  // Held by both sides, so the channel lasts until the slower one is done.
  auto reply = std::make_shared<Channel<LookupReply>>();
  try {
    std::thread(resolve_host_thread, record.host, record.port, reply).detach();
  } catch (const std::system_error& e) {
    return fail(RemoteError::server_error(e.what()));
  }
  auto answer = reply->recv_for(timeout);
  // Whatever comes later is dropped with the channel's last holder.
  reply->close();
  // The outer optional is empty when no answer came in time, the inner one when the lookup itself
  // failed.
  if (!answer) return fail(RemoteError::timeout());
  if (!*answer || (*answer)->empty()) return fail(RemoteError::host_not_found(record.host));
  return std::move(**answer);
}

RemoteResult<RemoteSourceBox> connect_server(const ServerRecord& record, const std::optional<std::string>& secret,
                                             const RemoteOptions& options) {
  auto addresses = resolve_server_addresses(record, options.timeout);
  if (!addresses) return fail(addresses.error());
  switch (record.protocol) {
    case ServerProtocol::Ftp:
      // One address off the local network is enough to refuse, because ftp_connect is given the
      // whole list.
      for (const SocketAddress& a : *addresses)
        if (!is_local_network_address(a.raw())) return fail(RemoteError::plain_ftp_refused());
      return ftp_connect(record, *addresses, secret, options, /*tls=*/false);
    case ServerProtocol::Ftps:
      return ftp_connect(record, *addresses, secret, options, /*tls=*/true);
    case ServerProtocol::Sftp:
      return connect_sftp(record, *addresses, secret, options);
  }
  // Reached only when the protocol is none of the three cases above.
  return fail(RemoteError::server_error("unknown protocol"));
}

}  // namespace nv
