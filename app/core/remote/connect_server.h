#pragma once
// connect_server: the one place where a connection to a server is opened.
//
// The host is turned into addresses without ever waiting longer than T: an IP
// literal needs no lookup; a name is looked up on a throw-away thread (the
// system resolver cannot be cancelled and may hang far longer), and the
// caller waits for its answer at most T. Plain FTP is refused (before any
// connection) unless every address is on the local network. Then the
// protocol's connect runs: ftp_connect for FTP and FTPS, connect_sftp for
// SFTP. Every call opens a new connection; nothing is pooled.
//
// Codes of its own: 0 plain FTP off the local network; 1 the lookup failed or
// gave nothing (the record's host); 3 no answer within T. The rest come from
// the protocol connect unchanged.
//
// Threads: worker threads only (it blocks); the lookup thread shares only a
// channel with the caller and is never joined.

#include <functional>
#include <optional>
#include <string>

#include "core/remote/remote_source.h"
#include "core/remote/server_path.h"
#include "core/remote/tcp_stream.h"

namespace nv {

RemoteResult<RemoteSourceBox> connect_server(const ServerRecord& record, const std::optional<std::string>& secret,
                                             const RemoteOptions& options);

// Opens one connection: connect_server in the program, fakes in tests of
// what is built on connections (listing a server, opening a server file).
using ServerConnector = std::function<RemoteResult<RemoteSourceBox>(
    const ServerRecord& record, const std::optional<std::string>& secret, const RemoteOptions& options)>;

// The addresses of the record's host (IP literal or lookup within T), each
// with the record's port, in the resolver's order.
RemoteResult<AddressList> resolve_server_addresses(const ServerRecord& record, std::chrono::nanoseconds timeout);

// Replaces the system resolver (tests: a slow or failing lookup). The function
// runs on the lookup thread; nullptr goes back to getaddrinfo.
using HostResolver = std::optional<AddressList> (*)(const std::string& host, std::uint16_t port);
void set_host_resolver_for_tests(HostResolver resolver);

}  // namespace nv
