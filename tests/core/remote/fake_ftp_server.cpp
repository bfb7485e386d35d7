/*
 * Runs a small FTP server on one background thread, with blocking sockets on the loopback address.
 * The constructor opens the listener and starts serve(), which hands one accepted client at a time
 * to session(); that reads commands, records them under the mutex and answers from the script.
 * PASV opens a second listener, and the next LIST, MLSD or RETR takes its data connection from it.
 * Waits for connections are cut into short polls so that quit_ is noticed, and the destructor
 * shuts the control socket down to wake a blocked read.
 */
#include "fake_ftp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace nv::testing {

namespace {

int listen_on_loopback(int* port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // The port stays 0, so the system picks a free one; getsockname below reads back which.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(fd, 8);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return fd;
}

// Waits for a connection at most `ms`; -1 when none came.
int accept_within(int listen_fd, int ms) {
  pollfd p{listen_fd, POLLIN, 0};
  if (::poll(&p, 1, ms) <= 0) return -1;
  return ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
}

void send_line(int fd, const std::string& line) {
  std::string out = line + "\r\n";
  ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
}

// One command line; empty at the end of the connection.
std::string read_line(int fd, std::string& buffer) {
  // The buffer belongs to the session, so bytes received past one line end are kept for the next
  // call. For example "PWD\r\nQUIT\r\n" in one packet gives "PWD" now and "QUIT" next time without
  // another recv.
  for (;;) {
    size_t nl = buffer.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffer.substr(0, nl);
      buffer.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    char chunk[1024];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return {};
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

}  // namespace

FakeFtpServer::FakeFtpServer(FakeFtpScript script) : script_(std::move(script)) {
  // Must come before the thread starts: serve() uses listen_fd_, and port() is readable as soon as
  // the constructor returns.
  listen_fd_ = listen_on_loopback(&port_);
  thread_ = std::thread([this] { serve(); });
}

FakeFtpServer::~FakeFtpServer() {
  // Set before active_control_ is read. If the thread accepts a client just after that read,
  // session() sees quit_ before it waits for a command, so the join below does not hang on it.
  quit_ = true;
  int c = active_control_.load();
  // Makes a recv blocked in read_line return 0, which ends the session.
  if (c >= 0) ::shutdown(c, SHUT_RDWR);
  thread_.join();
  ::close(listen_fd_);
}

std::vector<std::string> FakeFtpServer::commands() const {
  std::lock_guard lk(mu_);
  return commands_;
}

bool FakeFtpServer::received(const std::string& verb) const {
  // commands() returns a copy taken under the lock, so the loop runs without holding it. The added
  // blank keeps "LIST" from matching a longer verb such as "LISTX".
  for (const auto& c : commands())
    if (c == verb || c.starts_with(verb + " ")) return true;
  return false;
}

void FakeFtpServer::serve() {
  while (!quit_) {
    // The 100 ms limit bounds how long the destructor waits when no client is connected.
    int control = accept_within(listen_fd_, 100);
    if (control < 0) continue;
    active_control_ = control;
    session(control);
    active_control_ = -1;
    ::close(control);
  }
}

// Returns true only when the whole listing went out; session() sends the closing 226 on that
// result alone.
bool FakeFtpServer::send_listing(int d, const std::string& head, bool list_form) {
  auto send_all = [&](const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size() && !quit_) {
      const ssize_t n = ::send(d, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return false;  // the client closed its end
      at += static_cast<size_t>(n);
    }
    return at == bytes.size();
  };
  // Slow mode covers the scripted lines and then returns, so junk and extra lines are not added.
  // At 50 ms a byte, a 100-byte listing takes about 5 seconds.
  if (script_.listing_byte_delay_ms > 0) {
    for (char c : head) {
      if (quit_ || ::send(d, &c, 1, MSG_NOSIGNAL) != 1) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(script_.listing_byte_delay_ms));
    }
    return true;
  }
  if (!send_all(head)) return false;
  if (script_.listing_endless_junk) {
    // No line end in here, so the client sees one line that never finishes.
    const std::string junk(65536, 'x');
    while (send_all(junk)) {
    }
    return false;
  }
  std::string block;
  for (size_t i = 0; i < script_.extra_listing_lines; ++i) {
    const std::string name = "f" + std::to_string(i);
    block += list_form ? "-rw-r--r-- 1 u g 1 Jan 31 2024 " + name + "\r\n" : "type=file;size=1; " + name + "\r\n";
    // Lines go out in blocks of about 64 KiB to save send calls; the second condition flushes the
    // shorter last block.
    if (block.size() >= 65536 || i + 1 == script_.extra_listing_lines) {
      if (!send_all(block)) return false;
      block.clear();
    }
  }
  return true;
}

void FakeFtpServer::session(int control) {
  std::string buffer;
  int data_listen = -1;
  int data_port = 0;
  bool transfer_broken = false;
  // A passive listener serves one transfer: it is closed after the accept whether or not a client
  // came, so the next transfer needs a new PASV. Gives -1 without a PASV or after 5 seconds.
  auto open_data = [&]() -> int {
    if (data_listen < 0) return -1;
    int d = accept_within(data_listen, 5000);
    ::close(data_listen);
    data_listen = -1;
    return d;
  };
  send_line(control, script_.welcome);
  while (!quit_) {
    const std::string line = read_line(control, buffer);
    // Empty means the client has gone, but a blank command line looks the same and also ends the
    // session.
    if (line.empty()) return;
    {
      std::lock_guard lk(mu_);
      commands_.push_back(line);
    }
    const std::string verb = line.substr(0, line.find(' '));
    const std::string arg = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
    if (verb == "USER") {
      send_line(control, script_.user_reply == 230 ? "230 welcome" : "331 password please");
    } else if (verb == "PASS") {
      send_line(control, script_.pass_reply);
    } else if (verb == "TYPE") {
      send_line(control, script_.type_reply);
    } else if (verb == "FEAT") {
      for (const auto& l : script_.feat_reply) send_line(control, l);
    } else if (verb == "CWD") {
      send_line(control, arg == "/missing" ? "550 no such folder" : "250 ok");
    } else if (verb == "PASV") {
      // A PASV that no transfer followed leaves its listener open; close it before the descriptor
      // is overwritten.
      if (data_listen >= 0) ::close(data_listen);
      data_listen = listen_on_loopback(&data_port);
      // The port is sent as its high and low byte: 50000 becomes 195,80, since 195 * 256 + 80 =
      // 50000.
      send_line(control, "227 Entering Passive Mode (" + script_.pasv_host + "," + std::to_string(data_port / 256) +
                             "," + std::to_string(data_port % 256) + ")");
    } else if (verb == "LIST" || verb == "MLSD") {
      // The data connection is accepted before the opening reply is sent, so a client must connect
      // without waiting for the 150.
      int d = open_data();
      send_line(control, script_.list_reply);
      if (script_.list_reply.starts_with("1")) {
        std::string data;
        for (const auto& l : verb == "LIST" ? script_.list_lines : script_.mlsd_lines) data += l + "\r\n";
        bool whole = send_listing(d, data, verb == "LIST");
        if (d >= 0) ::close(d);
        if (whole) send_line(control, "226 done");
      } else if (d >= 0) {
        ::close(d);
      }
    } else if (verb == "RETR") {
      int d = open_data();
      if (script_.retr_missing) {
        if (d >= 0) ::close(d);
        send_line(control, "550 no such file");
        continue;
      }
      send_line(control, "150 sending");
      const std::string& content = script_.file_content;
      // A stall point past the end is cut to the file's size: the whole file goes out, then the
      // silence follows.
      size_t n = script_.stall_after < 0 ? content.size() : static_cast<size_t>(script_.stall_after);
      if (n > content.size()) n = content.size();
      ::send(d, content.data(), n, MSG_NOSIGNAL);
      if (script_.stall_after >= 0) {
        // Silent until the client gives up and closes its end.
        char c;
        // The client's close makes the socket readable, which ends the poll loop; the 100 ms steps
        // let quit_ end it too.
        pollfd p{d, POLLIN, 0};
        while (!quit_ && ::poll(&p, 1, 100) == 0) {
        }
        (void)::recv(d, &c, 1, 0);
        ::close(d);
        // No 226 has been sent for this transfer, so a following ABOR must get two replies, 426
        // for the transfer and 226 for itself.
        transfer_broken = true;
        continue;
      }
      ::close(d);
      send_line(control, "226 done");
    } else if (verb == "ABOR") {
      if (transfer_broken) {
        send_line(control, "426 transfer aborted");
        send_line(control, "226 abort done");
      } else {
        send_line(control, "226 no transfer to abort");
      }
      transfer_broken = false;
    } else if (verb == "QUIT") {
      send_line(control, "221 bye");
      return;
    } else {
      send_line(control, "502 not implemented");
    }
  }
}

}  // namespace nv::testing
