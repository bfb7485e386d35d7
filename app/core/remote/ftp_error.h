#pragma once
// The FTP client's errors and how they become RemoteErrors.
//
// The client tells apart: an I/O failure (with its kind: a time-out is code 3,
// anything else code 2), a reply other than the one expected (530 is a refused
// log-in, 550 and 553 a missing or unreadable item, anything else a server
// error), a reply that cannot be parsed, a TLS failure, an address in a
// passive-mode reply that cannot be read, and a command argument holding CR,
// LF or NUL, which is never sent (a name listed by a server could otherwise
// smuggle a second command onto the control connection).

#include <string>
#include <string_view>

#include "core/remote/remote_error.h"
#include "core/remote/tcp_stream.h"

namespace nv {

enum class FtpErrorKind : std::uint8_t {
  Io,               // io_kind and text
  UnexpectedReply,  // reply_code and text (the reply's text)
  BadReply,         // a reply that is not "ddd text" lines
  Tls,              // text: the TLS library's wording
  BadAddress,       // text: what could not be read
  BadArgument,      // a CR, LF or NUL in a command's argument
};

struct FtpError {
  FtpErrorKind kind = FtpErrorKind::Io;
  NetErrorKind io_kind = NetErrorKind::Other;
  int reply_code = 0;
  std::string text;

  static FtpError io(NetError e) { return {FtpErrorKind::Io, e.kind, 0, std::move(e.text)}; }
  static FtpError unexpected(int code, std::string text) {
    return {FtpErrorKind::UnexpectedReply, NetErrorKind::Other, code, std::move(text)};
  }
  static FtpError bad_reply() { return {FtpErrorKind::BadReply, NetErrorKind::Other, 0, {}}; }
  static FtpError tls(std::string text) { return {FtpErrorKind::Tls, NetErrorKind::Other, 0, std::move(text)}; }
  static FtpError bad_address(std::string text) {
    return {FtpErrorKind::BadAddress, NetErrorKind::Other, 0, std::move(text)};
  }
  static FtpError bad_argument() { return {FtpErrorKind::BadArgument, NetErrorKind::Other, 0, {}}; }
};

template <class T>
using FtpResult = std::expected<T, FtpError>;

// The table of error codes: time-out 3; other I/O 2 with its text; 530 is 4;
// 550/553 are 10 with "[550] text"; any other reply 12 with
// "Invalid response: [425] text"; an unparsable reply 12 "Response contains an
// invalid syntax"; TLS 12 "Secure error: ..."; a bad address 12 "Invalid
// address: ..."; a refused argument 10 (the item cannot be named to the server).
RemoteError ftp_error_to_remote_error(const FtpError& e);

// ftp_error_to_remote_error, with "<command>: " before the text of a code 12.
RemoteError ftp_command_error(std::string_view command, const FtpError& e);

}  // namespace nv
