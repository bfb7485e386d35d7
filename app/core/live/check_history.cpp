/*
 * Keeps per-source check times in memory, decides from them whether a source is due, and carries
 * them to and from a small text file beside the index. A finished job stamps its sources through
 * record_finished_check, and source_check_due later weighs those stamps against the clock. Saving
 * formats the whole map and replaces the file; loading parses it and turns any failure into an
 * empty history. Writer and parser must agree on field order and escapes, and entries are looked
 * up by source_key().
 */
#include "core/live/check_history.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "core/base/fresh_file.h"
#include "core/base/parse_decimal.h"
#include "core/base/read_file.h"
#include "core/base/unicode.h"
#include "core/index/index_file_paths.h"
#include "core/index/source_key.h"

namespace nv {
namespace {

constexpr std::string_view kMagic = "IFC1";
// A history holds one short line per source; the bound only keeps a stray
// huge file from being read whole.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{64} << 20;

void append_escaped(std::string& out, std::string_view field) {
  for (char c : field) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      default: out.push_back(c);
    }
  }
}

// Reverses append_escaped in one pass, so an escaped backslash followed by "t" stays those two
// characters and does not become a TAB. A lone backslash at the end is kept.
std::string unescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c == '\\' && i + 1 < field.size()) {
      const char next = field[i + 1];
      // 0 marks "not an escape"; the backslash is then copied and the next character is handled on
      // its own turn.
      const char plain = next == 't' ? '\t' : next == 'r' ? '\r' : next == 'n' ? '\n' : next == '\\' ? '\\' : 0;
      if (plain != 0) {
        out.push_back(plain);
        ++i;
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

// An optional "+" or "-", at least one digit, nothing else, no overflow.
std::optional<std::int64_t> parse_seconds(std::string_view text) {
  return parse_decimal<std::int64_t>(text, DecimalSign::plus_or_minus);
}

// 0 <= now - then <= limit, in 64-bit arithmetic without overflow.
bool within(std::int64_t now, std::int64_t then, std::int64_t limit) {
  std::int64_t age = 0;
  // A stored time near the 64-bit minimum would overflow the subtraction; it counts as out of
  // range, so the source becomes due.
  if (__builtin_sub_overflow(now, then, &age)) return false;
  return age >= 0 && age <= limit;
}

}  // namespace

void record_check_results(CheckHistory& history, std::span<const std::string> checked,
                          std::span<const std::string> completed, std::int64_t time) {
  for (const std::string& s : checked) history[source_key(s)].last_check = time;
  for (const std::string& s : completed) history[source_key(s)].last_success = time;
}

bool source_check_due(const CheckHistory& history, std::int64_t now, std::string_view source) {
  const auto it = history.find(source_key(source));
  if (it == history.end()) return true;
  const CheckTimes& t = it->second;
  // within() includes its limit, hence the - 1: an age of 86,399 s is still good and 86,400 s is
  // due.
  if (t.last_success > 0 && within(now, t.last_success, kCheckValidSeconds - 1)) return false;
  if (t.last_check <= 0) return true;
  return !within(now, t.last_check, kCheckRetrySeconds - 1);
}

std::string format_check_history(const CheckHistory& history, std::string_view key_text) {
  std::string out(kMagic);
  out.push_back('\n');
  append_escaped(out, key_text);
  out.push_back('\n');
  for (const auto& [source, times] : history) {
    append_escaped(out, source);
    out += '\t' + std::to_string(times.last_success) + '\t' + std::to_string(times.last_check) + '\n';
  }
  return out;
}

std::optional<CheckHistory> parse_check_history(std::string_view bytes, std::string_view key_text) {
  if (!is_valid_utf8(bytes)) return std::nullopt;
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    // Cuts only a line end: a CR inside a key or source is stored as an escape.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  // An empty key still gives two lines, since the writer ends the key line with "\n".
  if (lines.size() < 2 || lines[0] != kMagic) return std::nullopt;
  // A key holding a backslash was written raw before the escapes existed.
  if (unescape(lines[1]) != key_text && lines[1] != key_text) return std::nullopt;
  CheckHistory history;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::size_t tab1 = line.find('\t');
    if (tab1 == std::string_view::npos) return std::nullopt;
    const std::size_t tab2 = line.find('\t', tab1 + 1);
    // Exactly two TABs are allowed; those inside a source name were escaped.
    if (tab2 == std::string_view::npos || line.find('\t', tab2 + 1) != std::string_view::npos) return std::nullopt;
    const std::string source = unescape(line.substr(0, tab1));
    const auto success = parse_seconds(line.substr(tab1 + 1, tab2 - tab1 - 1));
    const auto check = parse_seconds(line.substr(tab2 + 1));
    if (source.empty() || !success || !check) return std::nullopt;
    // When two lines give the same key, the later one wins.
    history[source_key(source)] = CheckTimes{*success, *check};
  }
  return history;
}

void record_finished_check(CheckHistory& history, std::span<const std::string> all,
                           std::span<const std::string> completed, std::int64_t start, std::int64_t end) {
  record_check_results(history, all, completed, start);
  // Must come second, to overwrite the last_check that the first call set to `start`. With start
  // 1000 and end 1600, a completed source holds 1000 and 1600; one never completed is due again at
  // 2500.
  record_check_results(history, all, {}, end);
}

std::int64_t unix_time_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // Clamped because 0 and below mean "never" to source_check_due.
  return std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count(), 0);
}

std::string check_history_path(const std::string& index_path) { return replace_extension(index_path, "checks"); }

CheckHistory load_check_history(const std::string& index_path, std::string_view key_text) {
  auto bytes = read_file(check_history_path(index_path), kMaxFileBytes);
  if (!bytes) return {};
  return parse_check_history(*bytes, key_text).value_or(CheckHistory{});
}

Result<void> save_check_history(const CheckHistory& history, const std::string& index_path,
                                std::string_view key_text) {
  return replace_through_temp(replace_extension(index_path, "checks.pending"), check_history_path(index_path),
                              format_check_history(history, key_text));
}

}  // namespace nv
