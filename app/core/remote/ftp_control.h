#pragma once
// The FTP client: one control connection (plain TCP or upgraded with AUTH
// TLS), its replies, and passive data connections for listings and
// downloads.
//
// Replies are read as "ddd text" lines, multi-line replies ("ddd-" ... "ddd ")
// joined; every command argument is refused when it holds CR, LF or NUL.
// Data connections are always passive (PASV; EPSV when the control connection
// is IPv6) and always go to the control connection's own peer with the port of
// the reply: the address in a PASV reply is ignored, so a server behind NAT
// that names its public address still works and a server cannot send us to a
// third host. Every data connection goes through the connector installed by
// the owner (which applies the local-network rule of plain FTP and the time
// limit). Under PROT P each data connection is TLS with the control
// connection's context and session.
//
// Time limits: every reply, handshake and data-connection step must be
// complete within the connection's limit T, counted from its start: a server
// that trickles bytes is given up as surely as a silent one. A folder listing
// (its data and its closing reply) must be complete within 4 × T; a download
// gives each read T, as it is bounded by its size. Sockets are non-blocking
// and every wait is a poll(2) until the step's deadline, plain or under TLS.
//
// Threads: one thread at a time; every call blocks until its deadline at
// most. After a failed transfer or a time-out the connection may be out of
// step with the server; every later command then fails.

#include <openssl/ssl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/remote/ftp_error.h"
#include "core/remote/tcp_stream.h"

namespace nv {

using FtpClock = std::chrono::steady_clock;

// One TCP connection, optionally under TLS, read and written without blocking
// past its deadline.
class FtpStream {
 public:
  // Switches the socket to non-blocking mode.
  explicit FtpStream(Fd fd);
  ~FtpStream();
  FtpStream(FtpStream&&) noexcept;
  FtpStream& operator=(FtpStream&&) = delete;
  FtpStream(const FtpStream&) = delete;

  // Every later call fails with io_kind TimedOut once this moment has passed
  // without its bytes (none set: no limit).
  void set_deadline(FtpClock::time_point deadline) { deadline_ = deadline; }

  // TLS client handshake; `server_name` is sent as SNI unless empty;
  // `resume` (may be null) is offered for resumption.
  FtpResult<void> start_tls(SSL_CTX* ctx, const std::string& server_name, SSL_SESSION* resume);
  // Up to `size` bytes; 0 at the end of the stream.
  FtpResult<size_t> read_some(char* data, size_t size);
  FtpResult<void> write_all(std::string_view bytes);
  // Sends a TLS close when under TLS (best effort), then closes the socket.
  void close();

  int fd() const { return fd_.get(); }
  SSL* ssl() const { return ssl_; }

 private:
  FtpError tls_failure(int ret, std::string_view what);
  // Waits until the socket is ready for `events` or the deadline passes.
  FtpResult<void> wait_for(short events);
  // After an OpenSSL call that did not finish: a wait when it wants the
  // socket, nothing when it should simply be repeated, else its error.
  std::optional<FtpResult<void>> tls_retry(int ret);

  Fd fd_;
  SSL* ssl_ = nullptr;
  FtpClock::time_point deadline_ = FtpClock::time_point::max();
};

struct FtpReply {
  int code = 0;
  std::string text;  // the reply's text without the code; lines joined by "\n"
  std::vector<std::string> lines;  // every line as received, code included
};

// Opens a data connection to an address (the connector of the owner).
using DataConnector = std::function<std::expected<Fd, NetError>(const SocketAddress&)>;

// Takes one line of a listing; false stops the listing.
using ListingLineSink = std::function<bool(std::string_view line)>;

class FtpControl {
 public:
  // Reads the welcome reply, which must be 220. `limit` is T.
  static FtpResult<FtpControl> open(Fd fd, std::chrono::nanoseconds limit);

  FtpControl(FtpControl&&) = default;
  FtpControl& operator=(FtpControl&&) = default;

  // AUTH TLS (234), the TLS handshake, PBSZ 0 (200), PROT P (200).
  FtpResult<void> secure(SSL_CTX* ctx, const std::string& host);
  void set_data_connector(DataConnector c) { connector_ = std::move(c); }

  // USER; 230 ends it, 331 is answered with PASS, which must give 230.
  FtpResult<void> login(std::string_view user, std::string_view password);
  // Sends a command and reads its reply (any code).
  FtpResult<FtpReply> command(std::string_view verb, std::string_view argument = {});
  // The feature names of a 211 FEAT reply (first word of each feature line).
  FtpResult<std::vector<std::string>> features();
  // CWD; 200 and 250 succeed.
  FtpResult<void> change_folder(std::string_view path);
  // MLSD or LIST without argument over a data connection: each line of the
  // listing, without its line end, to `sink` as it arrives. Lines over 64 KiB
  // are dropped. When the sink answers false the listing stops at once (the
  // data connection is closed and the control connection serves no further
  // command) and fails with an I/O error of its own.
  FtpResult<void> listing(std::string_view verb, const ListingLineSink& sink);

  // A transfer in progress (RETR): read its data, then finish or abort it.
  // Each read waits at most T.
  class Transfer {
   public:
    FtpResult<size_t> read_some(char* data, size_t size) {
      data_->set_deadline(FtpClock::now() + limit_);
      return data_->read_some(data, size);
    }

   private:
    friend class FtpControl;
    std::unique_ptr<FtpStream> data_;
    std::chrono::nanoseconds limit_{};
  };
  // RETR with its opening reply (125 or 150).
  FtpResult<Transfer> retrieve(std::string_view path);
  // Closes the data connection and reads the closing reply (226 or 250).
  FtpResult<void> finish(Transfer t);
  // Closes the data connection, sends ABOR and reads its replies (226, or 426
  // followed by 226). Failures are ignored: the transfer failed already.
  // Afterwards the connection refuses every command: the replies may be out
  // of step with the commands (a transfer that had finished answers first).
  void abort(Transfer t);

  bool secured() const { return control_->ssl() != nullptr; }

 private:
  FtpControl(Fd fd, std::chrono::nanoseconds limit);
  // The deadline of a step starting now: T from now, never past the cap of
  // the listing under way.
  FtpClock::time_point step_deadline() const;
  FtpResult<FtpReply> read_reply();
  FtpResult<std::string> read_line();
  FtpResult<void> send(std::string_view verb, std::string_view argument);
  FtpResult<std::unique_ptr<FtpStream>> open_data();
  FtpResult<std::unique_ptr<FtpStream>> start_transfer(std::string_view verb, std::string_view argument);
  FtpError broke(FtpError e);

  std::unique_ptr<FtpStream> control_;
  SocketAddress peer_;
  std::string buffer_;        // bytes read from the control connection, not yet a line
  DataConnector connector_;
  SSL_CTX* tls_ctx_ = nullptr;  // the context of PROT P data connections
  bool broken_ = false;         // out of step with the server: refuse further commands
  std::chrono::nanoseconds limit_;  // T
  FtpClock::time_point cap_ = FtpClock::time_point::max();  // the end of the listing under way
};

}  // namespace nv
