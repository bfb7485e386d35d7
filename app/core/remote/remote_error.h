#pragma once
// RemoteError: the one error of every server operation (connecting, listing a
// folder, downloading a file, finding the secret), as thirteen codes, some
// with a host, a fingerprint, an error text or a size limit.
//
// The codes are stable numbers: the server list shows the message of the last
// error of each server, and tests compare codes. Texts inside codes 2, 9, 10
// and 12 are the system's or the libraries' own wording, shown unchanged.
//
// Thread safety: plain values and pure functions; remote_error_message()
// reaches the translator installed for the core (core/base/translate.h),
// which may be called from any thread.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace nv {

enum class RemoteErrorCode : std::uint8_t {
  PlainFtpRefused = 0,        // plain FTP to an address off the local network
  HostNotFound = 1,           // text: the host
  ConnectFailed = 2,          // text: the system's reason
  Timeout = 3,
  LoginRefused = 4,
  SecretNeeded = 5,
  NewServerKey = 6,           // text: the SSH host key's fingerprint, not yet confirmed
  ServerKeyChanged = 7,       // text: the SSH host key's fingerprint, another one confirmed
  CertificateNotTrusted = 8,  // text: the TLS certificate's fingerprint
  KeyFileUnreadable = 9,      // text: the key library's reason
  NotReadable = 10,           // text: the server's reason (missing, no permission)
  FileTooLarge = 11,          // limit: the byte limit that was passed
  ServerError = 12,           // text: what went wrong
};

struct RemoteError {
  RemoteErrorCode code = RemoteErrorCode::ServerError;
  std::string text;          // host, fingerprint or error text, by code; empty otherwise
  std::uint64_t limit = 0;   // FileTooLarge only

  static RemoteError plain_ftp_refused() { return {RemoteErrorCode::PlainFtpRefused, {}, 0}; }
  static RemoteError host_not_found(std::string host) { return {RemoteErrorCode::HostNotFound, std::move(host), 0}; }
  static RemoteError connect_failed(std::string e) { return {RemoteErrorCode::ConnectFailed, std::move(e), 0}; }
  static RemoteError timeout() { return {RemoteErrorCode::Timeout, {}, 0}; }
  static RemoteError login_refused() { return {RemoteErrorCode::LoginRefused, {}, 0}; }
  static RemoteError secret_needed() { return {RemoteErrorCode::SecretNeeded, {}, 0}; }
  static RemoteError new_server_key(std::string fp) { return {RemoteErrorCode::NewServerKey, std::move(fp), 0}; }
  static RemoteError server_key_changed(std::string fp) {
    return {RemoteErrorCode::ServerKeyChanged, std::move(fp), 0};
  }
  static RemoteError certificate_not_trusted(std::string fp) {
    return {RemoteErrorCode::CertificateNotTrusted, std::move(fp), 0};
  }
  static RemoteError key_file_unreadable(std::string e) {
    return {RemoteErrorCode::KeyFileUnreadable, std::move(e), 0};
  }
  static RemoteError not_readable(std::string e) { return {RemoteErrorCode::NotReadable, std::move(e), 0}; }
  static RemoteError file_too_large(std::uint64_t limit) { return {RemoteErrorCode::FileTooLarge, {}, limit}; }
  static RemoteError server_error(std::string e) { return {RemoteErrorCode::ServerError, std::move(e), 0}; }

  bool operator==(const RemoteError&) const = default;
};

template <class T>
using RemoteResult = std::expected<T, RemoteError>;

inline std::unexpected<RemoteError> fail(RemoteError e) { return std::unexpected<RemoteError>(std::move(e)); }

// The message the window shows, translated, with its value filled in: a host
// or a fingerprint is kept left to right inside a right-to-left sentence;
// error texts go in as they are; FileTooLarge gives the whole MiB of the
// limit ("... larger than 256 MB ...").
std::string remote_error_message(const RemoteError& e);

// A short English text for logs and test failures ("code 7: SHA256:...").
std::string remote_error_debug_text(const RemoteError& e);

}  // namespace nv
