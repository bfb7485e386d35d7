/*
 * Turns a RemoteError into text: a translated sentence for the user, or a short untranslated line
 * for logs. Both choose by the code, which decides whether the text, the limit or neither is used.
 */
#include "core/remote/remote_error.h"

#include <fmt/format.h>

#include "core/base/translate.h"

namespace nv {

// The switch has no default, so a compiler can warn when a new code lacks a message. Only the
// field belonging to the code is read; a text set on Timeout, for example, would not be shown.
std::string remote_error_message(const RemoteError& e) {
  switch (e.code) {
    case RemoteErrorCode::PlainFtpRefused:
      return translate_format(
          "Plain FTP is allowed only on a local network or VPN; use SFTP or FTPS for this server", {});
    case RemoteErrorCode::HostNotFound:
      // The host is isolated because it is a left-to-right value, while the error texts of other
      // codes are inserted without it.
      return translate_format("Server name not found: {host}", {{"host", isolate_value(e.text)}});
    case RemoteErrorCode::ConnectFailed:
      return translate_format("Could not connect: {e}", {{"e", e.text}});
    case RemoteErrorCode::Timeout:
      return translate_format("The server did not answer in time", {});
    case RemoteErrorCode::LoginRefused:
      return translate_format("The server refused the user name or password", {});
    case RemoteErrorCode::SecretNeeded:
      return translate_format("Password needed: enter it in Tools > What to Index", {});
    case RemoteErrorCode::NewServerKey:
      return translate_format("New server key {fingerprint}: confirm it before indexing",
                              {{"fingerprint", isolate_value(e.text)}});
    case RemoteErrorCode::ServerKeyChanged:
      return translate_format("The server key changed ({fingerprint}); indexing is blocked until you confirm it",
                              {{"fingerprint", isolate_value(e.text)}});
    case RemoteErrorCode::CertificateNotTrusted:
      return translate_format("Certificate not trusted by the system ({fingerprint}): confirm it before indexing",
                              {{"fingerprint", isolate_value(e.text)}});
    case RemoteErrorCode::KeyFileUnreadable:
      return translate_format("Could not read the key file: {e}", {{"e", e.text}});
    case RemoteErrorCode::NotReadable:
      return translate_format("Not readable on the server: {e}", {{"e", e.text}});
    case RemoteErrorCode::FileTooLarge: {
      // Integer division drops any part of a MiB: 268435456 gives 256, 1572864 gives 1, and a
      // limit below 1048576 gives 0.
      const std::string mb = std::to_string(e.limit / 1048576);
      return translate_format("The file is larger than {mb} MB; download it with a file transfer program",
                              {{"mb", mb}});
    }
    case RemoteErrorCode::ServerError:
      return translate_format("Server error: {e}", {{"e", e.text}});
  }
  // Reached only by a value outside the enumerators, such as one cast from a number; it reads like
  // a server error.
  return translate_format("Server error: {e}", {{"e", e.text}});
}

// FileTooLarge carries its value in `limit` and leaves the text empty, so it has its own form, in
// bytes rather than MiB. Codes without a text end after the colon: Timeout gives "code 3: ".
std::string remote_error_debug_text(const RemoteError& e) {
  if (e.code == RemoteErrorCode::FileTooLarge) return fmt::format("code 11: limit {}", e.limit);
  return fmt::format("code {}: {}", static_cast<int>(e.code), e.text);
}

}  // namespace nv
