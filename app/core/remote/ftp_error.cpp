/*
 * Turns an FtpError into the RemoteError shown to the rest of the program, choosing by kind first
 * and then by time-out or reply code. ftp_command_error goes through the same table and adds the
 * command's name to server errors alone.
 */
#include "core/remote/ftp_error.h"

#include <fmt/format.h>

namespace nv {

namespace {

// Pads the code to three digits: 550 with "No such file" gives "[550] No such file".
std::string bracketed(const FtpError& e) { return fmt::format("[{:03}] {}", e.reply_code, e.text); }

}  // namespace

RemoteError ftp_error_to_remote_error(const FtpError& e) {
  switch (e.kind) {
    case FtpErrorKind::Io:
      if (e.io_kind == NetErrorKind::TimedOut) return RemoteError::timeout();
      return RemoteError::connect_failed(e.text);
    case FtpErrorKind::UnexpectedReply:
      if (e.reply_code == 530) return RemoteError::login_refused();
      if (e.reply_code == 550 || e.reply_code == 553) return RemoteError::not_readable(bracketed(e));
      return RemoteError::server_error("Invalid response: " + bracketed(e));
    case FtpErrorKind::BadReply:
      return RemoteError::server_error("Response contains an invalid syntax");
    case FtpErrorKind::Tls:
      return RemoteError::server_error("Secure error: " + e.text);
    case FtpErrorKind::BadAddress:
      return RemoteError::server_error("Invalid address: " + e.text);
    case FtpErrorKind::BadArgument:
      return RemoteError::not_readable("the name holds a line break or a NUL character");
  }
  return RemoteError::server_error(e.text);
}

RemoteError ftp_command_error(std::string_view command, const FtpError& e) {
  RemoteError r = ftp_error_to_remote_error(e);
  // A time-out, refused log-in or unreadable item keeps its text as it is, since the prefix is
  // tied to this one code.
  if (r.code == RemoteErrorCode::ServerError) r.text = fmt::format("{}: {}", command, r.text);
  return r;
}

}  // namespace nv
