#pragma once
// Server records and server path texts.
//
// A configured server is one ServerRecord. Everywhere else (settings lines, the
// index key, index sources, the name of a server's root entry in the index) a
// server is named by one text, its server path text:
//
//   scheme "://" [escaped-user "@"] host [":" port] folder
//   e.g. "sftp://a%3Ab%40c@[::1]:2222/x", "ftp://nas/"
//
// The port is written only when it differs from the protocol's default, the
// host is bracketed exactly when it holds a ":" (IPv6), and the folder is always
// normalised, so a canonical text parses and prints back byte for byte.
//
// Thread safety: everything here is a pure function except the registry
// (register_servers, parse_server_path), which sits behind its own
// reader-writer lock and may be used from any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/base/paths.h"  // is_remote_source, which every server path text answers

namespace nv {

enum class ServerProtocol : std::uint8_t {
  Sftp = 0,
  Ftps = 1,  // FTP with explicit TLS
  Ftp = 2,   // plain FTP, local network only
};

// "sftp", "ftps" or "ftp".
std::string_view server_scheme_text(ServerProtocol p);
// "SFTP", "FTPS" or "FTP" (shown untranslated in the server form).
std::string_view server_protocol_label(ServerProtocol p);
// 22 for SFTP, 21 otherwise.
std::uint16_t default_server_port(ServerProtocol p);

// One configured server, a plain value copied freely. Two records name the
// same server exactly when their server_path_text()s are equal; key_file and
// trusted_fingerprint are not part of that text.
struct ServerRecord {
  std::string host;                 // an IPv6 literal is held without brackets
  std::string user;                 // unescaped; may be empty
  std::string folder = "/";         // always normalize_server_folder()'s form
  std::string key_file;             // empty: password sign-in
  std::string trusted_fingerprint;  // "SHA256:..." once confirmed; empty when none
  std::uint16_t port = 22;          // 1..65535
  ServerProtocol protocol = ServerProtocol::Sftp;

  bool operator==(const ServerRecord&) const = default;
};

// "[" host "]" when the host holds a ":", else the host unchanged.
std::string server_host_text(std::string_view host);

// The user with TAB % / : @ | written as "%" and two upper-case hex digits;
// everything else (non-ASCII, blanks, other controls) is copied unchanged.
std::string escape_server_user(std::string_view user);

// Scheme, "://", escaped user and "@" when there is a user, host, and ":" port
// when not the default. No folder. Never fails.
std::string server_address_text(const ServerRecord& r);

// server_address_text() followed by the folder. Never fails.
std::string server_path_text(const ServerRecord& r);

// A port text: an optional "+", then one or more digits, 1..65535 (what a
// server path text and the server form's Port field accept).
std::optional<std::uint16_t> parse_server_port(std::string_view text);

// Splits at every "/" and "\", drops empty and "." parts (".." stays), and
// joins the rest after a leading "/". No parts gives "/".
std::string normalize_server_folder(std::string_view folder);

// The lenient parser used for settings lines: trims Unicode white space, takes
// the scheme case-insensitively, a user before the last "@" (percent escapes
// decoded, then read as UTF-8 with U+FFFD for invalid bytes), a host (bracketed
// IPv6 or the text before the last ":"), a port 1..65535 (optional "+", digits
// only) and a folder, normalised ("/" when absent). Key file and fingerprint
// come back empty. Anything malformed gives nullopt.
std::optional<ServerRecord> parse_server_address(std::string_view text);

// The strict resolver for stored server path texts (index root names, result
// locations): the registered record under exactly this text when there is one
// (with its key file and fingerprint), else the parsed record only when the
// text is canonical (printing it back gives the same bytes), else nullopt.
std::optional<ServerRecord> parse_server_path(std::string_view text);

// Puts each record into the process-wide registry under its server path text,
// in list order, replacing an earlier record under the same text. Nothing is
// ever removed, so a server dropped from the settings still resolves to its
// last record until the program ends.
void register_servers(std::span<const ServerRecord> servers);

}  // namespace nv
