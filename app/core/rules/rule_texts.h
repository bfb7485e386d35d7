#pragma once
// Exclusion rule texts as the settings hold them.
//
// `exclude_folders` is a list with one rule text per item; `exclude_files` and
// `only_files` are single texts whose items are separated by "," or ";"
// outside double quotes. Besides what the user types, the program writes rules
// of its own whose value is hex-encoded so that any name or path survives the
// settings file unchanged:
//
//   "literal-path:" + HEX   exactly this path (letter case significant)
//   "literal-name:" + HEX   exactly this name (accepted, never written)
//   "folder-name:"  + HEX   a folder with exactly this name
//   "file-name:"    + HEX   a file with exactly this name
//   "folder-starts:" + HEX  folders whose lower-cased name begins with the value
//   "*." + extension        files with this extension
//
// HEX is the UTF-8 bytes of the value, two lower-case hexadecimal digits each.
// The functions that add a rule to a settings record live in rule_writers.h.
// Pure functions, any thread.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

inline constexpr std::string_view kLiteralPathPrefix = "literal-path:";
inline constexpr std::string_view kLiteralNamePrefix = "literal-name:";
inline constexpr std::string_view kFolderNamePrefix = "folder-name:";
inline constexpr std::string_view kFileNamePrefix = "file-name:";
inline constexpr std::string_view kFolderStartsPrefix = "folder-starts:";

// The items of an `exclude_files` or `only_files` text: cut at every "," and ";"
// outside double quotes (the quotes are dropped), each item trimmed of white
// space, empty items dropped. A blank text gives no items.
std::vector<std::string> split_rule_items(std::string_view text);

// The text of `items` for an `exclude_files` field: joined with ";", an item
// holding "," or ";" between double quotes, so split_rule_items gives the
// items back.
std::string join_rule_items(std::span<const std::string> items);

// The bytes of `bytes` as lower-case hexadecimal digits, two per byte.
std::string hex_encode(std::string_view bytes);

// The bytes of a hexadecimal text (either letter case); nothing when the length
// is odd or a character is not a hexadecimal digit. "" gives "".
std::optional<std::string> hex_decode(std::string_view hex);

// `hex_decode`, and nothing unless the bytes are valid UTF-8.
std::optional<std::string> decode_rule_value(std::string_view hex);

// What the exclusion editors show for a rule: the decoded value of a
// machine-made rule ("folder-starts:" values followed by "*"); every other
// text, and a value that does not decode, unchanged.
std::string rule_display_text(std::string_view rule);

}  // namespace nv
