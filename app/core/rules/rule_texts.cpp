/*
 * Splits and joins rule lists, and converts rule values to and from hex. A list is first cut into
 * raw pieces, then trimmed and filtered, while joining adds quotes only where a separator would
 * cut an item. Display text goes through the validating decoder, which builds on the plain hex
 * one, so an undecodable value falls back to the rule as written.
 */
#include "core/rules/rule_texts.h"

#include "core/base/unicode.h"
#include "core/base/paths.h"
#include "core/base/text.h"

namespace nv {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::vector<std::string> split_rule_items(std::string_view text) {
  std::vector<std::string> raw;
  std::string current;
  bool quoted = false;
  // Separators and quotes are ASCII, so walking bytes never cuts a character.
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if ((c == ',' || c == ';') && !quoted) {
      raw.push_back(std::move(current));
      // A moved-from string has an unspecified value, so this clear is what guarantees that the
      // next item starts empty.
      current.clear();
      quoted = false;
    } else {
      current.push_back(c);
    }
  }
  // The last item has no separator after it. An unclosed quote also ends here, with the separators
  // that followed it kept in the item.
  raw.push_back(std::move(current));

  std::vector<std::string> items;
  for (const auto& item : raw) {
    std::string_view t = trim_white_space(item);
    if (!t.empty()) items.emplace_back(t);
  }
  return items;
}

std::string join_rule_items(std::span<const std::string> items) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out.push_back(';');
    if (item.find_first_of(",;") == std::string::npos) {
      out += item;
    } else {
      out += '"' + item + '"';
    }
  }
  return out;
}

std::string hex_encode(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned bytes keep the shifted index within 0 to 15; a negative char would index before the
  // table.
  for (unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  return out;
}

std::optional<std::string> hex_decode(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = hex_digit(hex[i]);
    int lo = hex_digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // For "4a", hi is 4 and lo is 10, giving 74, the letter J.
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

std::optional<std::string> decode_rule_value(std::string_view hex) {
  auto bytes = hex_decode(hex);
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  return bytes;
}

std::string rule_display_text(std::string_view rule) {
  if (rule.starts_with(kFolderStartsPrefix)) {
    if (auto v = decode_rule_value(rule.substr(kFolderStartsPrefix.size()))) return *v + "*";
    return std::string(rule);
  }
  for (std::string_view prefix : {kLiteralPathPrefix, kLiteralNamePrefix, kFolderNamePrefix, kFileNamePrefix}) {
    if (rule.starts_with(prefix)) {
      if (auto v = decode_rule_value(rule.substr(prefix.size()))) return *v;
      return std::string(rule);
    }
  }
  return std::string(rule);
}

}  // namespace nv
