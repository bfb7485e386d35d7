/*
 * Listens on a loopback port and forwards accepted connections to the target port. The constructor
 * starts the accept thread last, after the port is known, and that thread adds one relay thread
 * per client. A relay drives both sockets from one poll loop: client bytes go on at once, while
 * server bytes gather in a buffer that is drained whole, up to a line end, or byte by byte. The
 * atomic quit flag is what the destructor uses to stop both kinds of thread.
 */
#include "trickle_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace nv::testing {

namespace {

using Clock = std::chrono::steady_clock;

int loopback_socket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  return a;
}

}  // namespace

TrickleProxy::TrickleProxy(int target_port, std::chrono::milliseconds delay, std::string trigger)
    : target_port_(target_port), delay_(delay), trigger_(std::move(trigger)) {
  listen_fd_ = loopback_socket();
  // Port 0 lets the kernel pick a free port; getsockname then reads the chosen number back for
  // port().
  sockaddr_in a = loopback(0);
  ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(listen_fd_, 8);
  socklen_t len = sizeof a;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { serve(); });
}

TrickleProxy::~TrickleProxy() {
  quit_ = true;
  // The accept thread must be joined first: after that relays_ can no longer grow, so the loop
  // below walks it without the mutex.
  thread_.join();
  for (std::thread& t : relays_) t.join();
  ::close(listen_fd_);
}

void TrickleProxy::serve() {
  while (!quit_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // The 100 ms timeout bounds how long a set quit_ goes unnoticed; a blocking accept would hold
    // up the destructor until a client came.
    if (::poll(&p, 1, 100) <= 0) continue;
    const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard lk(mu_);
    relays_.emplace_back([this, client] { relay(client); });
  }
}

void TrickleProxy::relay(int client) {
  const int server = loopback_socket();
  const sockaddr_in target = loopback(target_port_);
  if (::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    ::close(server);
    ::close(client);
    return;
  }
  std::string sent;      // what the client sent, while the trigger is awaited
  std::string pending;   // what the server sent, not yet passed on
  bool armed = trigger_.empty();
  bool pass_line = false;  // armed: the server's next line still passes whole
  bool trickling = trigger_.empty();
  Clock::time_point next_byte = Clock::now();
  Clock::time_point trickle_start = Clock::now();
  bool server_open = true;
  char buf[16384];
  while (!quit_) {
    if (trickling && !pending.empty() && Clock::now() >= next_byte) {
      if (::send(client, pending.data(), 1, MSG_NOSIGNAL) != 1) break;
      pending.erase(0, 1);
      next_byte = Clock::now() + delay_;
    } else if (!trickling && !pending.empty()) {
      size_t n = pending.size();
      bool line_done = false;
      if (pass_line) {
        // Without a newline the whole buffer goes out and pass_line stays set for the rest of the
        // line. With "234 ok\r\n" followed by more bytes, n is 8 and the remainder trickles.
        const size_t nl = pending.find('\n');
        if (nl != std::string::npos) {
          n = nl + 1;
          line_done = true;
        }
      }
      if (::send(client, pending.data(), n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) break;
      pending.erase(0, n);
      if (line_done) {
        pass_line = false;
        trickling = true;
        next_byte = Clock::now() + delay_;
        trickle_start = Clock::now();
      }
    }
    // A closed server does not end the relay until its buffered bytes have been passed on.
    if (!server_open && pending.empty()) break;
    if (trickling && Clock::now() - trickle_start > std::chrono::seconds(10)) break;
    pollfd p[2] = {{client, POLLIN, 0}, {server, static_cast<short>(server_open ? POLLIN : 0), 0}};
    // The cast truncates, so 1 is added to avoid waking early: 4.6 ms left gives 5. An overdue
    // byte can give a negative wait, which is clamped to 0 below because poll takes a negative
    // timeout as forever.
    const auto wait = trickling && !pending.empty()
                          ? std::chrono::duration_cast<std::chrono::milliseconds>(next_byte - Clock::now()).count() + 1
                          : 100;
    if (::poll(p, 2, static_cast<int>(std::max<long long>(wait, 0))) < 0) break;
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::recv(client, buf, sizeof buf, 0);
      if (n <= 0) break;
      if (::send(server, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
      if (!armed) {
        // Input is collected so that a trigger split over two reads is still found.
        sent.append(buf, static_cast<size_t>(n));
        if (sent.find(trigger_) != std::string::npos) armed = pass_line = true;
      }
    }
    if (server_open && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = ::recv(server, buf, sizeof buf, 0);
      if (n <= 0) {
        server_open = false;
      } else {
        pending.append(buf, static_cast<size_t>(n));
      }
    }
  }
  ::close(server);
  ::close(client);
}

}  // namespace nv::testing
