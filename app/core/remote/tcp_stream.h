#pragma once
// TCP for the server clients: socket addresses, a connect bounded by a time
// limit, and the owning descriptor.
//
// Errors are NetError values: their kind tells a time-out (the connect limit
// or the socket's read/write limit ran out) from every other failure, which is
// what the error codes of the server operations are decided by.
//
// Threads: pure functions and single-owner values; nothing shared.

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/remote/remote_error.h"

namespace nv {

// An IPv4 or IPv6 socket address with its port.
struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;

  const sockaddr& raw() const { return reinterpret_cast<const sockaddr&>(storage); }
  int family() const { return storage.ss_family; }
  std::uint16_t port() const;
  void set_port(std::uint16_t port);
  // "127.0.0.1:21", "[::1]:22".
  std::string text() const;
  // The address alone: "127.0.0.1", "::1".
  std::string ip_text() const;
};

using AddressList = std::vector<SocketAddress>;

// The address when `host` is an IPv4 dotted quad or an IPv6 literal written
// without brackets; nullopt for anything else (a host name).
std::optional<SocketAddress> parse_ip_literal(std::string_view host, std::uint16_t port);

enum class NetErrorKind : std::uint8_t {
  TimedOut,    // a limit ran out (a connect, a read or a write)
  Interrupted, // a signal came first; the caller may repeat
  Closed,      // the other side closed or reset the connection
  Other,
};

struct NetError {
  NetErrorKind kind = NetErrorKind::Other;
  std::string text;  // the system's wording ("Connection refused")

  static NetError from_errno(int err);
};

// Owns one socket descriptor; closes it when dropped.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset();
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// Connects within `limit` (a non-blocking connect and a wait). The socket
// comes back in blocking mode. Fails with TimedOut when the limit ran out.
std::expected<Fd, NetError> tcp_connect(const SocketAddress& address, std::chrono::nanoseconds limit);

void set_no_delay(int fd);

// Tries the addresses in order, each with tcp_connect(); the first success
// wins. When all fail the last failure decides: Timeout when it timed out,
// else ConnectFailed with its text; an empty list gives ConnectFailed("").
RemoteResult<Fd> connect_first(const AddressList& addresses, std::chrono::nanoseconds limit);

// The address of the other end of a connected socket.
std::optional<SocketAddress> peer_address(int fd);

}  // namespace nv
