/*
 * Turns server records into text and back. Printing goes through server_address_text to
 * server_path_text; parse_server_address reverses it and forgives differences in scheme case, a
 * written default port and folder form. parse_server_path is stricter: it looks in the registry
 * filled by register_servers, then accepts parsed text only if printing gives the same text again.
 * Printer and parser must therefore change together, or stored paths stop resolving.
 */
#include "core/remote/server_path.h"

#include <fmt/format.h>

#include <map>

#include "core/base/rw_lock.h"
#include "core/base/text.h"
#include "core/base/unicode.h"

namespace nv {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode_user(std::string_view user) {
  std::string bytes;
  bytes.reserve(user.size());
  for (size_t i = 0; i < user.size(); ++i) {
    // Both digits must lie inside the text, and an incomplete or invalid escape is kept as it
    // stands: "a%4" and "a%zz" come back unchanged, while "a%40b" becomes "a@b".
    if (user[i] == '%' && i + 2 < user.size()) {
      int hi = hex_value(user[i + 1]);
      int lo = hex_value(user[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    bytes.push_back(user[i]);
  }
  // The UTF-8 repair runs on the whole byte string, because one character may be spread over
  // several escapes.
  return lossy_utf8(bytes);
}

// An optional "+", then one or more digits; 1..65535.
std::optional<std::uint16_t> parse_port(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checking after each digit stops long input before it can overflow: the largest value carried
    // on is 65535, and ten times that plus 9 fits in 32 bits.
    if (value > 65535) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

struct Registry {
  RwLocked<std::map<std::string, ServerRecord, std::less<>>> records;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

std::string_view server_scheme_text(ServerProtocol p) {
  switch (p) {
    case ServerProtocol::Sftp: return "sftp";
    case ServerProtocol::Ftps: return "ftps";
    case ServerProtocol::Ftp: return "ftp";
  }
  return "ftp";
}

std::string_view server_protocol_label(ServerProtocol p) {
  switch (p) {
    case ServerProtocol::Sftp: return "SFTP";
    case ServerProtocol::Ftps: return "FTPS";
    case ServerProtocol::Ftp: return "FTP";
  }
  return "FTP";
}

std::optional<std::uint16_t> parse_server_port(std::string_view text) { return parse_port(text); }

std::uint16_t default_server_port(ServerProtocol p) { return p == ServerProtocol::Sftp ? 22 : 21; }

std::string server_host_text(std::string_view host) {
  if (host.find(':') != std::string_view::npos) return fmt::format("[{}]", host);
  return std::string(host);
}

std::string escape_server_user(std::string_view user) {
  std::string out;
  out.reserve(user.size());
  for (char c : user) {
    switch (c) {
      // "%" has to be escaped as well: a user literally named "a%3A" is written "a%253A", and
      // would otherwise be read back as "a:".
      case '\t': case '%': case '/': case ':': case '@': case '|':
        out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string server_address_text(const ServerRecord& r) {
  std::string out(server_scheme_text(r.protocol));
  out += "://";
  if (!r.user.empty()) {
    out += escape_server_user(r.user);
    out += '@';
  }
  out += server_host_text(r.host);
  if (r.port != default_server_port(r.protocol)) out += fmt::format(":{}", r.port);
  return out;
}

std::string server_path_text(const ServerRecord& r) { return server_address_text(r) + r.folder; }

std::string normalize_server_folder(std::string_view folder) {
  std::string out;
  size_t start = 0;
  // When no separator is left, end becomes the size and start the size plus 1, which ends the
  // loop. "a//./b\c" gives "/a/b/c".
  while (start <= folder.size()) {
    size_t end = folder.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = folder.size();
    std::string_view part = folder.substr(start, end - start);
    if (!part.empty() && part != ".") {
      out += '/';
      out += part;
    }
    start = end + 1;
  }
  if (out.empty()) out.push_back('/');
  return out;
}

std::optional<ServerRecord> parse_server_address(std::string_view text) {
  text = trim_white_space(text);
  size_t sep = text.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  std::string_view scheme = text.substr(0, sep);
  ServerRecord r;
  if (iequals_ascii(scheme, "ftp")) {
    r.protocol = ServerProtocol::Ftp;
  } else if (iequals_ascii(scheme, "ftps")) {
    r.protocol = ServerProtocol::Ftps;
  } else if (iequals_ascii(scheme, "sftp")) {
    r.protocol = ServerProtocol::Sftp;
  } else {
    return std::nullopt;
  }
  r.port = default_server_port(r.protocol);

  std::string_view rest = text.substr(sep + 3);
  // The first "/" ends the authority, so a "/" inside the user has to arrive as %2F. Without any
  // "/", substr(0, npos) takes the whole rest and the folder is "/".
  size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  std::string_view folder = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);

  std::string_view host_part = authority;
  size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    r.user = percent_decode_user(authority.substr(0, at));
    host_part = authority.substr(at + 1);
  }

  if (!host_part.empty() && host_part.front() == '[') {
    size_t close = host_part.find(']', 1);
    if (close == std::string_view::npos) return std::nullopt;
    // For "[::1]:2222" close is 4, so the host is "::1" and ":2222" follows; text after the
    // bracket that doesn't start with ":" is refused.
    std::string_view host = host_part.substr(1, close - 1);
    if (host.empty()) return std::nullopt;
    r.host = std::string(host);
    std::string_view after = host_part.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      auto port = parse_port(after.substr(1));
      if (!port) return std::nullopt;
      r.port = *port;
    }
  } else {
    size_t colon = host_part.rfind(':');
    std::string_view host = host_part.substr(0, colon);
    if (host.empty()) return std::nullopt;
    r.host = std::string(host);
    // A colon with nothing after it, as in "nas:", fails in parse_port and doesn't mean the
    // default port.
    if (colon != std::string_view::npos) {
      auto port = parse_port(host_part.substr(colon + 1));
      if (!port) return std::nullopt;
      r.port = *port;
    }
  }

  r.folder = normalize_server_folder(folder);
  return r;
}

std::optional<ServerRecord> parse_server_path(std::string_view text) {
  auto records = registry().records.read();
  if (auto it = records->find(text); it != records->end()) return it->second;
  auto parsed = parse_server_address(text);
  if (!parsed || server_path_text(*parsed) != text) return std::nullopt;
  return parsed;
}

void register_servers(std::span<const ServerRecord> servers) {
  // One write lock covers the whole list, so readers see all of it or none.
  auto records = registry().records.write();
  for (const ServerRecord& r : servers) records->insert_or_assign(server_path_text(r), r);
}

}  // namespace nv
