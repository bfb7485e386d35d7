/*
 * Runs the FTP control dialogue and its data connections over non-blocking sockets, with or
 * without TLS. FtpStream turns each would-block into a poll bounded by its deadline; FtpControl
 * sends a command, reads its whole reply and opens a second stream for each transfer. Replies name
 * no command and are matched by order alone, so once that order or the connection is in doubt,
 * broken_ is set and send refuses everything further. After retrieve, the closing reply is still
 * owed: finish or abort must come before the next command.
 */
#include "core/remote/ftp_control.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/remote/ftp_tls.h"

namespace nv {

namespace {

// read_line tests this before each read of up to 4096 bytes, so its buffer holds at most 65536 +
// 4096 = 69632 bytes.
constexpr size_t kMaxReplyLine = 64 * 1024;
// Bounds the memory of a multi-line reply whose end line never comes.
constexpr size_t kMaxReplyLines = 10000;
constexpr size_t kMaxListingLine = 64 * 1024;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The explicit length keeps the NUL in the set; a view made from the literal alone would end
// before it.
bool has_line_break_or_nul(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos; }

FtpError closed_error() { return FtpError::io({NetErrorKind::Closed, "the server closed the connection"}); }

FtpError timed_out_error() { return FtpError::io({NetErrorKind::TimedOut, std::strerror(ETIMEDOUT)}); }

// The port of "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)": the six numbers
// after the code; only the port is used.
std::optional<std::uint16_t> pasv_port(std::string_view text) {
  // Starts at the first digit, so the parentheses are not required. "(10,0,0,5,19,137)" gives 19 *
  // 256 + 137 = 5001.
  size_t pos = 0;
  while (pos < text.size() && !is_digit(text[pos])) ++pos;
  int numbers[6];
  for (int i = 0; i < 6; ++i) {
    if (pos >= text.size() || !is_digit(text[pos])) return std::nullopt;
    int v = 0;
    int digits = 0;
    // Four digits make at most 9999, so v cannot overflow before the range test.
    while (pos < text.size() && is_digit(text[pos]) && digits < 4) {
      v = v * 10 + (text[pos] - '0');
      ++pos;
      ++digits;
    }
    if (v > 255) return std::nullopt;
    numbers[i] = v;
    if (i < 5) {
      if (pos >= text.size() || text[pos] != ',') return std::nullopt;
      ++pos;
    }
  }
  return static_cast<std::uint16_t>(numbers[4] * 256 + numbers[5]);
}

// The port of "229 Entering Extended Passive Mode (|||6446|)".
std::optional<std::uint16_t> epsv_port(std::string_view text) {
  size_t open = text.find("(|||");
  if (open == std::string_view::npos) return std::nullopt;
  size_t pos = open + 4;
  std::uint32_t v = 0;
  size_t digits = 0;
  // Six digits keep v at 999999 or less. A seventh would stand where the closing bar is expected,
  // and the reply is rejected.
  while (pos < text.size() && is_digit(text[pos]) && digits < 6) {
    v = v * 10 + static_cast<std::uint32_t>(text[pos] - '0');
    ++pos;
    ++digits;
  }
  if (digits == 0 || v == 0 || v > 65535 || pos >= text.size() || text[pos] != '|') return std::nullopt;
  return static_cast<std::uint16_t>(v);
}

}  // namespace

// With the socket non-blocking, waiting is left to wait_for, which knows the deadline; a blocking
// recv would ignore it.
FtpStream::FtpStream(Fd fd) : fd_(std::move(fd)) {
  const int flags = ::fcntl(fd_.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd_.get(), F_SETFL, flags | O_NONBLOCK);
}

// SSL_free leaves the socket open, since SSL_set_fd does not hand over ownership; the descriptor
// stays with fd_.
FtpStream::~FtpStream() {
  if (ssl_ != nullptr) SSL_free(ssl_);
}

// The source is left with a null ssl_, so only one of the two destructors frees the object.
FtpStream::FtpStream(FtpStream&& o) noexcept
    : fd_(std::move(o.fd_)), ssl_(std::exchange(o.ssl_, nullptr)), deadline_(o.deadline_) {}

FtpResult<void> FtpStream::wait_for(short events) {
  for (;;) {
    int ms = -1;
    if (deadline_ != FtpClock::time_point::max()) {
      // Rounded up, 0.4 ms left becomes 1 ms; rounded down it would count as expired too early.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - FtpClock::now()).count();
      if (left <= 0) return std::unexpected(timed_out_error());
      // The cap keeps a distant deadline within poll's int. If poll then returns 0, the loop works
      // out the remaining time afresh.
      ms = left > 1'000'000'000 ? 1'000'000'000 : static_cast<int>(left);
    }
    pollfd p{fd_.get(), events, 0};
    const int n = ::poll(&p, 1, ms);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(FtpError::io(NetError::from_errno(errno)));
    if (n == 0) continue;  // the deadline is tested above
    return {};             // ready, or an error or hang-up the next call reports
  }
}

// Nothing for an error that waiting cannot cure; otherwise the outcome of the wait, after which
// the caller repeats the same call. A read may have to wait for POLLOUT and a write for POLLIN,
// since TLS sends and receives messages of its own.
std::optional<FtpResult<void>> FtpStream::tls_retry(int ret) {
  const int err = SSL_get_error(ssl_, ret);
  if (err == SSL_ERROR_WANT_READ) return wait_for(POLLIN);
  if (err == SSL_ERROR_WANT_WRITE) return wait_for(POLLOUT);
  return std::nullopt;
}

FtpError FtpStream::tls_failure(int ret, std::string_view what) {
  const int err = SSL_get_error(ssl_, ret);
  // Kept here because the calls that fetch OpenSSL's error text may change errno.
  const int saved_errno = errno;
  switch (err) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
      // A blocking socket gives these only when its time limit ran out.
      ERR_clear_error();
      return FtpError::io({NetErrorKind::TimedOut, std::strerror(EAGAIN)});
    case SSL_ERROR_SYSCALL: {
      // A queued OpenSSL error comes first, then errno. With neither, the peer closed the
      // connection without ending TLS properly.
      std::string text = take_openssl_error("");
      if (!text.empty()) return FtpError::tls(text);
      if (saved_errno != 0) return FtpError::io(NetError::from_errno(saved_errno));
      return closed_error();
    }
    case SSL_ERROR_ZERO_RETURN:
      return closed_error();
    default:
      return FtpError::tls(take_openssl_error(what));
  }
}

FtpResult<void> FtpStream::start_tls(SSL_CTX* ctx, const std::string& server_name, SSL_SESSION* resume) {
  // SSL_get_error also looks at this thread's error queue, so an entry left by earlier work could
  // be taken for a failure of this handshake.
  ERR_clear_error();
  ssl_ = SSL_new(ctx);
  if (ssl_ == nullptr) return std::unexpected(FtpError::tls(take_openssl_error("cannot start TLS")));
  if (SSL_set_fd(ssl_, fd_.get()) != 1) return std::unexpected(FtpError::tls(take_openssl_error("cannot start TLS")));
  if (!server_name.empty()) SSL_set_tlsext_host_name(ssl_, server_name.c_str());
  // start_transfer passes the control connection's session here; some servers accept a data
  // connection only when it resumes that session.
  if (resume != nullptr) SSL_set_session(ssl_, resume);
  for (;;) {
    // Cleared so that a zero afterwards means no system error was set, which tls_failure reads as
    // a plain close.
    errno = 0;
    int ret = SSL_connect(ssl_);
    if (ret == 1) return {};
    if (auto retry = tls_retry(ret)) {
      if (!*retry) return std::unexpected(retry->error());
      continue;
    }
    FtpError e = tls_failure(ret, "TLS handshake failed");
    if (e.kind == FtpErrorKind::Io && e.io_kind == NetErrorKind::Interrupted) continue;
    return std::unexpected(std::move(e));
  }
}

// Returns as soon as some bytes are there, often fewer than size. 0 means the end of the stream,
// so callers must pass a size above zero.
FtpResult<size_t> FtpStream::read_some(char* data, size_t size) {
  for (;;) {
    if (ssl_ != nullptr) {
      errno = 0;
      size_t got = 0;
      int ret = SSL_read_ex(ssl_, data, size, &got);
      if (ret == 1) return got;
      if (auto retry = tls_retry(ret)) {
        if (!*retry) return std::unexpected(retry->error());
        continue;
      }
      const int err = SSL_get_error(ssl_, ret);
      if (err == SSL_ERROR_ZERO_RETURN) return 0;
      // With unexpected ends allowed, a plain close reads as the end too.
      if (err == SSL_ERROR_SYSCALL && errno == 0 && ERR_peek_error() == 0) return 0;
      FtpError e = tls_failure(ret, "TLS read failed");
      if (e.kind == FtpErrorKind::Io && e.io_kind == NetErrorKind::Interrupted) continue;
      return std::unexpected(std::move(e));
    }
    ssize_t n = ::recv(fd_.get(), data, size, 0);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (auto w = wait_for(POLLIN); !w) return std::unexpected(w.error());
      continue;
    }
    return std::unexpected(FtpError::io(NetError::from_errno(errno)));
  }
}

// Drops from the front what was accepted and goes on until nothing is left. After an error part of
// the bytes may already be sent, so repeating the command on this connection would garble it.
FtpResult<void> FtpStream::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    if (ssl_ != nullptr) {
      errno = 0;
      size_t put = 0;
      // OpenSSL wants a retried write to repeat the same buffer and length; bytes changes only
      // after a success, so the next round does that.
      int ret = SSL_write_ex(ssl_, bytes.data(), bytes.size(), &put);
      if (ret == 1) {
        bytes.remove_prefix(put);
        continue;
      }
      if (auto retry = tls_retry(ret)) {
        if (!*retry) return std::unexpected(retry->error());
        continue;
      }
      FtpError e = tls_failure(ret, "TLS write failed");
      if (e.kind == FtpErrorKind::Io && e.io_kind == NetErrorKind::Interrupted) continue;
      return std::unexpected(std::move(e));
    }
    // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE; otherwise SIGPIPE could end the
    // process.
    ssize_t n = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n >= 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (auto w = wait_for(POLLOUT); !w) return std::unexpected(w.error());
      continue;
    }
    return std::unexpected(FtpError::io(NetError::from_errno(errno)));
  }
  return {};
}

// Drops the socket at once, while ssl_ lives on until the destructor. The stream cannot be used
// for reading or writing afterwards.
void FtpStream::close() {
  if (ssl_ != nullptr) {
    // One try: the socket does not block, so a peer that reads nothing
    // cannot hold the close.
    SSL_shutdown(ssl_);
    ERR_clear_error();
  }
  fd_.reset();
}

FtpControl::FtpControl(Fd fd, std::chrono::nanoseconds limit) : limit_(limit) {
  // Asked before fd moves into the stream below; open_data later connects to this address.
  if (auto peer = peer_address(fd.get())) peer_ = *peer;
  control_ = std::make_unique<FtpStream>(std::move(fd));
}

// Each step gets limit_ from now, but never past cap_, which listing lowers while it runs.
FtpClock::time_point FtpControl::step_deadline() const { return std::min(FtpClock::now() + limit_, cap_); }

// An FTP server speaks first, so its welcome must be read before any command, or it would be taken
// for the first command's reply.
FtpResult<FtpControl> FtpControl::open(Fd fd, std::chrono::nanoseconds limit) {
  FtpControl c(std::move(fd), limit);
  c.control_->set_deadline(c.step_deadline());
  auto welcome = c.read_reply();
  if (!welcome) return std::unexpected(welcome.error());
  if (welcome->code != 220) return std::unexpected(FtpError::unexpected(welcome->code, welcome->text));
  return c;
}

// Passes the error on and gives up the connection for the kinds that leave its byte stream in
// doubt. An unexpected but well-formed code does not come through here, so another command may
// follow it.
FtpError FtpControl::broke(FtpError e) {
  if (e.kind == FtpErrorKind::Io || e.kind == FtpErrorKind::Tls || e.kind == FtpErrorKind::BadReply) broken_ = true;
  return e;
}

// One read can bring several lines, so what follows the newline stays in buffer_ for the next
// call. A line may end in LF or CR LF: "220 hi\r\n" gives "220 hi".
FtpResult<std::string> FtpControl::read_line() {
  for (;;) {
    size_t nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (buffer_.size() > kMaxReplyLine) return std::unexpected(broke(FtpError::bad_reply()));
    char chunk[4096];
    auto n = control_->read_some(chunk, sizeof chunk);
    if (!n) return std::unexpected(broke(n.error()));
    if (*n == 0) return std::unexpected(broke(closed_error()));
    buffer_.append(chunk, *n);
  }
}

// A reply begins with three digits, followed by a space, a dash or nothing. A dash opens a
// multi-line reply that ends at the same code followed by a space or standing alone: after
// "211-Features", a line "211-x" continues it and "211 End" ends it.
FtpResult<FtpReply> FtpControl::read_reply() {
  auto first = read_line();
  if (!first) return std::unexpected(first.error());
  const std::string& l = *first;
  if (l.size() < 3 || !is_digit(l[0]) || !is_digit(l[1]) || !is_digit(l[2]) ||
      (l.size() > 3 && l[3] != ' ' && l[3] != '-'))
    return std::unexpected(broke(FtpError::bad_reply()));
  FtpReply reply;
  reply.code = (l[0] - '0') * 100 + (l[1] - '0') * 10 + (l[2] - '0');
  reply.text = l.size() > 4 ? l.substr(4) : std::string();
  reply.lines.push_back(l);
  if (l.size() > 3 && l[3] == '-') {
    const std::string end = l.substr(0, 3) + " ";
    for (;;) {
      if (reply.lines.size() > kMaxReplyLines) return std::unexpected(broke(FtpError::bad_reply()));
      auto next = read_line();
      if (!next) return std::unexpected(next.error());
      reply.lines.push_back(*next);
      if (next->starts_with(end) || *next == l.substr(0, 3)) break;
    }
  }
  return reply;
}

FtpResult<void> FtpControl::send(std::string_view verb, std::string_view argument) {
  if (broken_) return std::unexpected(FtpError::io({NetErrorKind::Other, "the connection failed earlier"}));
  // A line break in a file name would end the command and turn the rest into a second one. As
  // nothing has been sent yet, the connection stays usable after this error.
  if (has_line_break_or_nul(verb) || has_line_break_or_nul(argument))
    return std::unexpected(FtpError::bad_argument());
  std::string line(verb);
  if (!argument.empty()) {
    line.push_back(' ');
    line.append(argument);
  }
  line.append("\r\n");
  auto w = control_->write_all(line);
  if (!w) return std::unexpected(broke(w.error()));
  return {};
}

FtpResult<FtpReply> FtpControl::command(std::string_view verb, std::string_view argument) {
  // The command and its whole reply within one step's time.
  control_->set_deadline(step_deadline());
  if (auto s = send(verb, argument); !s) return std::unexpected(s.error());
  return read_reply();
}

// AUTH goes out in plain text; PBSZ and PROT follow the handshake and are encrypted. Call this
// before login, or the password is sent in plain text.
FtpResult<void> FtpControl::secure(SSL_CTX* ctx, const std::string& host) {
  auto expect = [&](std::string_view verb, std::string_view arg, int want) -> FtpResult<void> {
    auto r = command(verb, arg);
    if (!r) return std::unexpected(r.error());
    if (r->code != want) return std::unexpected(FtpError::unexpected(r->code, r->text));
    return {};
  };
  if (auto r = expect("AUTH", "TLS", 234); !r) return r;
  // Anything the server sent before the handshake would be unprotected.
  buffer_.clear();
  // An address is never sent as a server name (SNI is for host names only).
  const std::string sni = parse_ip_literal(host, 0) ? std::string() : host;
  control_->set_deadline(step_deadline());
  if (auto t = control_->start_tls(ctx, sni, nullptr); !t) return std::unexpected(broke(t.error()));
  // From here on start_transfer starts TLS on data connections too, as PROT P below asks of the
  // server.
  tls_ctx_ = ctx;
  if (auto r = expect("PBSZ", "0", 200); !r) return r;
  return expect("PROT", "P", 200);
}

FtpResult<void> FtpControl::login(std::string_view user, std::string_view password) {
  auto r = command("USER", user);
  if (!r) return std::unexpected(r.error());
  // Logged in by the name alone, so the password is not sent. A 332, which asks for an account,
  // counts as a failure here and after PASS.
  if (r->code == 230) return {};
  if (r->code != 331) return std::unexpected(FtpError::unexpected(r->code, r->text));
  auto p = command("PASS", password);
  if (!p) return std::unexpected(p.error());
  if (p->code != 230) return std::unexpected(FtpError::unexpected(p->code, p->text));
  return {};
}

FtpResult<std::vector<std::string>> FtpControl::features() {
  auto r = command("FEAT");
  if (!r) return std::unexpected(r.error());
  if (r->code != 211) return std::unexpected(FtpError::unexpected(r->code, r->text));
  std::vector<std::string> names;
  // The first and last lines are only the frame, "211-..." and "211 End", so a one-line reply
  // gives an empty list. Of " REST STREAM" just "REST" is kept.
  for (size_t i = 1; i + 1 < r->lines.size(); ++i) {
    std::string_view line = r->lines[i];
    size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) continue;
    line.remove_prefix(start);
    names.emplace_back(line.substr(0, line.find(' ')));
  }
  return names;
}

// The folder is state of the server's session: relative paths in later commands start from it.
FtpResult<void> FtpControl::change_folder(std::string_view path) {
  auto r = command("CWD", path);
  if (!r) return std::unexpected(r.error());
  if (r->code != 200 && r->code != 250) return std::unexpected(FtpError::unexpected(r->code, r->text));
  return {};
}

// The peer's address family picks the command, because a PASV reply has room for an IPv4 address
// only, while EPSV names just a port.
FtpResult<std::unique_ptr<FtpStream>> FtpControl::open_data() {
  const bool v6 = peer_.family() == AF_INET6;
  auto r = command(v6 ? "EPSV" : "PASV");
  if (!r) return std::unexpected(r.error());
  if (r->code != (v6 ? 229 : 227)) return std::unexpected(FtpError::unexpected(r->code, r->text));
  auto port = v6 ? epsv_port(r->text) : pasv_port(r->text);
  if (!port) return std::unexpected(FtpError::bad_address("cannot read the data port of \"" + r->text + "\""));
  // The control connection's peer, whatever address the reply named.
  SocketAddress target = peer_;
  target.set_port(*port);
  // The connector has to be set before the first transfer; it makes the socket for each data
  // connection.
  if (!connector_) return std::unexpected(FtpError::io({NetErrorKind::Other, "no data connector"}));
  auto fd = connector_(target);
  if (!fd) return std::unexpected(FtpError::io(fd.error()));
  return std::make_unique<FtpStream>(std::move(*fd));
}

// In passive mode the server listens, so the data connection is made before the command that uses
// it. A 125 or 150 promises data and leaves a closing reply owed, which listing, finish or abort
// deals with.
FtpResult<std::unique_ptr<FtpStream>> FtpControl::start_transfer(std::string_view verb, std::string_view argument) {
  // send would refuse it too, but only after a data connection had been opened for nothing.
  if (has_line_break_or_nul(argument)) return std::unexpected(FtpError::bad_argument());
  auto data = open_data();
  if (!data) return std::unexpected(data.error());
  auto r = command(verb, argument);
  if (!r) return std::unexpected(r.error());
  if (r->code != 125 && r->code != 150) return std::unexpected(FtpError::unexpected(r->code, r->text));
  if (tls_ctx_ != nullptr) {
    (*data)->set_deadline(step_deadline());
    // SSL_get1_session adds a reference, which is released below; the new stream's SSL object
    // holds its own by then.
    SSL_SESSION* session = SSL_get1_session(control_->ssl());
    auto t = (*data)->start_tls(tls_ctx_, {}, session);
    if (session != nullptr) SSL_SESSION_free(session);
    if (!t) {
      // The server waits for a transfer that will never come; the replies are
      // out of step from here on.
      broken_ = true;
      return std::unexpected(t.error());
    }
  }
  return data;
}

// Passes the listing to the sink line by line, without line ends. A sink that returns false stops
// it at the price of the connection. Lines over the limit are left out whole, not cut short.
FtpResult<void> FtpControl::listing(std::string_view verb, const ListingLineSink& sink) {
  // The whole listing within 4 × T; each step within T of that.
  cap_ = FtpClock::now() + 4 * limit_;
  // Lifts the cap on every way out; otherwise later commands would inherit the end time of this
  // listing.
  struct Uncap {
    FtpClock::time_point& cap;
    ~Uncap() { cap = FtpClock::time_point::max(); }
  } uncap{cap_};
  auto data = start_transfer(verb, {});
  if (!data) return std::unexpected(data.error());
  std::string pending;
  bool overlong = false;
  bool stopped = false;
  auto deliver = [&](std::string& line) {
    // The CR goes only now, so it still counts towards kMaxListingLine.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!sink(line)) stopped = true;
  };
  std::vector<char> chunk(65536);
  while (!stopped) {
    // Reads that never wait never test their deadline: a server that sends
    // without pause, but nothing the sink would count (lines over 64 KiB),
    // must still end at the listing's.
    if (FtpClock::now() >= cap_) {
      (*data)->close();
      broken_ = true;
      return std::unexpected(timed_out_error());
    }
    (*data)->set_deadline(step_deadline());
    auto n = (*data)->read_some(chunk.data(), chunk.size());
    if (!n) {
      // The closing reply is still owed and will not be read, so a further command would receive
      // it as its own.
      broken_ = true;
      return std::unexpected(n.error());
    }
    if (*n == 0) break;
    std::string_view got(chunk.data(), *n);
    while (!got.empty() && !stopped) {
      size_t nl = got.find('\n');
      if (nl == std::string_view::npos) {
        if (overlong) break;
        // The line goes on in the next chunk. With 40000 bytes pending and 30000 more, 70000
        // exceeds 65536: the line is dropped and its remainder skipped up to the next newline.
        if (pending.size() + got.size() > kMaxListingLine) {
          overlong = true;
          pending.clear();
        } else {
          pending.append(got);
        }
        break;
      }
      // An overlong line ends at this newline as well: its tail is passed over and the flag
      // cleared below, so the following line is delivered again.
      if (!overlong && pending.size() + nl <= kMaxListingLine) {
        pending.append(got.substr(0, nl));
        deliver(pending);
      }
      pending.clear();
      overlong = false;
      got.remove_prefix(nl + 1);
    }
  }
  if (stopped) {
    // The server is still sending: its closing reply would come out of step.
    (*data)->close();
    broken_ = true;
    return std::unexpected(FtpError::io({NetErrorKind::Other, "the listing was stopped"}));
  }
  // The last line may come without a newline.
  if (!pending.empty() && !overlong) {
    deliver(pending);
    if (stopped) {
      (*data)->close();
      broken_ = true;
      return std::unexpected(FtpError::io({NetErrorKind::Other, "the listing was stopped"}));
    }
  }
  (*data)->close();
  // A new step for the closing reply, though still within cap_, which is lifted only on return.
  control_->set_deadline(step_deadline());
  auto done = read_reply();
  if (!done) return std::unexpected(done.error());
  if (done->code != 226 && done->code != 250) return std::unexpected(FtpError::unexpected(done->code, done->text));
  return {};
}

// Returns once the server has agreed to send; the caller reads the file from the Transfer, which
// takes over the data stream and the step limit.
FtpResult<FtpControl::Transfer> FtpControl::retrieve(std::string_view path) {
  auto data = start_transfer("RETR", path);
  if (!data) return std::unexpected(data.error());
  Transfer t;
  t.data_ = std::move(*data);
  t.limit_ = limit_;
  return t;
}

// Meant for a transfer read to its end. Closing earlier can make the server answer 426, which is
// an error here, though the reply has then been read and the order of replies still holds.
FtpResult<void> FtpControl::finish(Transfer t) {
  t.data_->close();
  control_->set_deadline(step_deadline());
  auto done = read_reply();
  if (!done) return std::unexpected(done.error());
  if (done->code != 226 && done->code != 250) return std::unexpected(FtpError::unexpected(done->code, done->text));
  return {};
}

void FtpControl::abort(Transfer t) {
  t.data_->close();
  auto r = command("ABOR");
  // 426 reports the transfer as cut off, and the answer to ABOR itself comes after it, so one more
  // reply is read. Its content is not used.
  if (r && r->code == 426) {
    control_->set_deadline(step_deadline());
    r = read_reply();
  }
  // A transfer the server had already finished answers with its own closing
  // reply before the one to ABOR, and which reply belongs to which command can
  // no longer be told: the connection serves no further command.
  broken_ = true;
}

}  // namespace nv
