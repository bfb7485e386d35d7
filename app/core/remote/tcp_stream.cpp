/*
 * Converts socket addresses to and from text and opens TCP connections that give up at a deadline.
 * connect_first walks an address list through tcp_connect, which hands back an owning Fd or a
 * NetError, and turns the last error into a RemoteError. The address code reads its storage as
 * IPv4 or IPv6 by the family field, so the family must be set before a port is read or written.
 */
#include "core/remote/tcp_stream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace nv {

std::uint16_t SocketAddress::port() const {
  // Ports are stored in network byte order. An address of another family, such as a default-made
  // one, gives 0.
  if (family() == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(storage).sin_port);
  if (family() == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(storage).sin6_port);
  return 0;
}

void SocketAddress::set_port(std::uint16_t port) {
  if (family() == AF_INET) reinterpret_cast<sockaddr_in&>(storage).sin_port = htons(port);
  if (family() == AF_INET6) reinterpret_cast<sockaddr_in6&>(storage).sin6_port = htons(port);
}

std::string SocketAddress::ip_text() const {
  char buf[INET6_ADDRSTRLEN] = {};
  if (family() == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(storage).sin_addr, buf, sizeof buf);
  } else if (family() == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(storage).sin6_addr, buf, sizeof buf);
  }
  return buf;
}

std::string SocketAddress::text() const {
  // The brackets keep the colons of the IPv6 address apart from the one before the port.
  if (family() == AF_INET6) return fmt::format("[{}]:{}", ip_text(), port());
  return fmt::format("{}:{}", ip_text(), port());
}

std::optional<SocketAddress> parse_ip_literal(std::string_view host, std::uint16_t port) {
  // inet_pton wants a terminated text, and a NUL inside would cut it short.
  if (host.empty() || host.size() >= INET6_ADDRSTRLEN || host.find('\0') != std::string_view::npos)
    return std::nullopt;
  const std::string text(host);
  SocketAddress a;
  auto& v4 = reinterpret_cast<sockaddr_in&>(a.storage);
  if (inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    a.length = sizeof(sockaddr_in);
    return a;
  }
  auto& v6 = reinterpret_cast<sockaddr_in6&>(a.storage);
  if (inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    a.length = sizeof(sockaddr_in6);
    return a;
  }
  return std::nullopt;
}

NetError NetError::from_errno(int err) {
  NetError e;
  e.text = std::strerror(err);
  switch (err) {
    // A blocking socket reports EAGAIN when its read or write limit runs out, hence a time-out.
    case EAGAIN:
    case ETIMEDOUT:
      e.kind = NetErrorKind::TimedOut;
      break;
    case EINTR:
      e.kind = NetErrorKind::Interrupted;
      break;
    case ECONNRESET:
    case EPIPE:
      e.kind = NetErrorKind::Closed;
      break;
    default:
      e.kind = NetErrorKind::Other;
  }
  return e;
}

Fd& Fd::operator=(Fd&& o) noexcept {
  if (this != &o) {
    // Closes the descriptor held so far before taking the other. Without the self check an Fd
    // moved onto itself would close its own socket.
    reset();
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

void Fd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

namespace {

int poll_millis(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return 0;
  // The cast to milliseconds cuts off the fraction, so one is added: 2.7 ms left becomes 3, and
  // poll does not wake before the deadline. The cap keeps the value within an int.
  return left.count() > 1'000'000'000 ? 1'000'000'000 : static_cast<int>(left.count()) + 1;
}

}  // namespace

std::expected<Fd, NetError> tcp_connect(const SocketAddress& address, std::chrono::nanoseconds limit) {
  // Fixed once, so a poll repeated after a signal waits just for the rest of the limit.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  Fd fd(::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return std::unexpected(NetError::from_errno(errno));
  if (::connect(fd.get(), &address.raw(), address.length) != 0) {
    if (errno != EINPROGRESS) return std::unexpected(NetError::from_errno(errno));
    for (;;) {
      pollfd p{fd.get(), POLLOUT, 0};
      int n = ::poll(&p, 1, poll_millis(deadline));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected(NetError::from_errno(errno));
      if (n == 0) return std::unexpected(NetError{NetErrorKind::TimedOut, std::strerror(ETIMEDOUT)});
      break;
    }
    int err = 0;
    socklen_t len = sizeof err;
    // POLLOUT says only that the attempt has ended; SO_ERROR tells whether it succeeded, and a
    // refused connection shows up here.
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0) return std::unexpected(NetError::from_errno(err));
  }
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    return std::unexpected(NetError::from_errno(errno));
  return fd;
}

void set_no_delay(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

RemoteResult<Fd> connect_first(const AddressList& addresses, std::chrono::nanoseconds limit) {
  RemoteError last = RemoteError::connect_failed("");
  for (const SocketAddress& a : addresses) {
    // The limit starts afresh for each address: three silent addresses at 5 s each can take 15 s.
    auto fd = tcp_connect(a, limit);
    if (fd) return std::move(*fd);
    last = fd.error().kind == NetErrorKind::TimedOut ? RemoteError::timeout()
                                                     : RemoteError::connect_failed(fd.error().text);
  }
  return fail(std::move(last));
}

std::optional<SocketAddress> peer_address(int fd) {
  SocketAddress a;
  // getpeername reads this as the room available and then overwrites it with the address's real
  // size.
  a.length = sizeof a.storage;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a.storage), &a.length) != 0) return std::nullopt;
  return a;
}

}  // namespace nv
