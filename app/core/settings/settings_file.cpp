/*
 * Converts Settings to key=value text and back, and reads and saves that text as a file. Both
 * directions follow kSettingsKeys: the writer walks its rows in order, while the reader looks up
 * each line's name and switches on the same KeyKind, so a new kind needs a case in both switches.
 * Saving runs from save_settings through write_settings to an atomic replace; loading runs from
 * load_settings through read_settings, which handles one line at a time and migrates old settings
 * after the last. Server lines depend on order, because key and trust lines attach to a server
 * already read.
 */
#include "core/settings/settings_file.h"

#include <algorithm>
#include <limits>

#include "core/base/unicode.h"
#include "core/base/read_file.h"
#include "core/base/atomic_write.h"
#include "core/base/user_folders.h"
#include "core/base/parse_decimal.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/settings/settings_keys.h"

namespace nv {
namespace {

// The reader does not look for this line: it holds no "=", so read_line passes over it like any
// other line without one.
constexpr std::string_view kHeader = "[NelvoFind]";
constexpr std::string_view kEol = "\r\n";

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// ---- writing ----

// Whether a value can be written on its line and read back as itself: UTF-8
// (the file stays UTF-8 whatever the record holds), and no line break.
bool writable(std::string_view v) { return !has_line_break(v) && is_valid_utf8(v); }

// Builds the file text in out_, starting with the header. write_settings calls key() once for each
// table row and then take(), which moves the text out and so must come last.
class Writer {
 public:
  explicit Writer(std::vector<LeftOutValue>* left_out) : left_out_(left_out) { line(kHeader); }

  // The kind decides which member pointer std::get asks for. A table row whose member type does
  // not fit its kind throws std::bad_variant_access here, so the two must change together.
  void key(const SettingsKey& k, const Settings& s) {
    switch (k.kind) {
      case KeyKind::flag:
        return field(k.name, s.*std::get<bool Settings::*>(k.member) ? "1" : "0");
      case KeyKind::text:
      case KeyKind::language:
        return text(k.name, s.*std::get<std::string Settings::*>(k.member));
      case KeyKind::rule_text:
        return rule_items(k.name, s.*std::get<std::string Settings::*>(k.member));
      case KeyKind::list:
        return list(k.name, s.*std::get<std::vector<std::string> Settings::*>(k.member));
      case KeyKind::history_limit:
        // A limit of 500 is written as 200. The memory size below is written as it stands and
        // meets its range only when read, so 100 is written as 100 and comes back as 256.
        return number(k.name, std::min(s.*std::get<std::uint64_t Settings::*>(k.member), k.range.max));
      case KeyKind::memory_mb:
        return number(k.name, s.*std::get<std::uint64_t Settings::*>(k.member));
      case KeyKind::presets_version:
        return number(k.name, s.*std::get<std::uint32_t Settings::*>(k.member));
      case KeyKind::server:
        return servers(k.name, s.servers);
      case KeyKind::server_key:
      case KeyKind::server_trust:
        return;  // written with their server
    }
  }

  std::string take() { return std::move(out_); }

 private:
  void number(std::string_view key, std::uint64_t v) { field(key, std::to_string(v)); }

  // Surrounding white space goes (the reader trims it anyway), so a value
  // whose only line break ends it is kept, not left out.
  void text(std::string_view key, const std::string& v) {
    const std::string_view trimmed = trim_white_space(v);
    if (writable(trimmed)) return field(key, trimmed);
    leave_out(key, v);
    // The key still gets its line, with an empty value, so the field reads back as empty instead
    // of taking its default.
    field(key, "");
  }

  void list(std::string_view key, const std::vector<std::string>& items) {
    std::string joined;
    bool first = true;
    for (const auto& raw : items) {
      const std::string_view item = trim_white_space(raw);
      if (item.empty()) continue;  // the reader drops empty items
      // An item holding "|" would come back as two items, since split_list cuts at each one.
      if (!writable(item) || item.find('|') != std::string_view::npos) {
        leave_out(key, raw);
        continue;
      }
      // Depends on items already written, not on the position in the list, so leaving out the
      // first item does not put a separator at the front.
      if (!first) joined.push_back('|');
      joined.append(item);
      first = false;
    }
    field(key, joined);
  }

  // A rule text of ";"/","-separated items: an item that cannot be written
  // (a line break inside it, bytes that are not UTF-8) is left out, and the
  // others keep their exact bytes, quotes and separators. An item whose only
  // line breaks surround it is kept without them.
  void rule_items(std::string_view key, const std::string& raw) {
    const std::string_view v = trim_white_space(raw);
    // The usual case: the whole text goes out byte for byte, and the split below runs only when
    // something in it cannot be written.
    if (writable(v)) return field(key, v);
    std::string kept;
    bool quoted = false;
    size_t start = 0;
    // Handles the item from start up to end, then moves start past the separator. v[end] exists
    // only when with_separator is true; for the last item end equals v.size().
    auto segment = [&](size_t end, bool with_separator) {
      std::string_view seg = v.substr(start, end - start);
      if (writable(seg)) {
        kept.append(seg);
        if (with_separator) kept.push_back(v[end]);
      } else if (const std::string_view trimmed = trim_white_space(seg); writable(trimmed)) {
        // With "*.tmp;", a line feed and "*.bak", the second item begins with the line feed and is
        // trimmed, so the result is "*.tmp;*.bak".
        kept.append(trimmed);
        if (with_separator) kept.push_back(v[end]);
      } else {
        // The item's separator goes with it: of three items "a", "b" and "c" split by ";", losing
        // the middle one leaves "a;c".
        leave_out(key, std::string(trimmed));
      }
      start = end + 1;
    };
    // A separator between quotes belongs to its item, so "x;y" in quotes stays whole. A quote that
    // is not closed makes the rest of the text one item.
    for (size_t i = 0; i < v.size(); ++i) {
      if (v[i] == '"') {
        quoted = !quoted;
      } else if ((v[i] == ',' || v[i] == ';') && !quoted) {
        segment(i, /*with_separator=*/true);
        quoted = false;
      }
    }
    // The last item has no separator after it to trigger the loop, so it is handled here. When the
    // text ends in a separator this item is empty and adds nothing.
    segment(v.size(), /*with_separator=*/false);
    field(key, kept);
  }

  // Writes each server directly followed by its key and trust lines. The server line has to come
  // first, because attach_to_server searches only the servers read so far and drops a line that
  // matches none.
  void servers(std::string_view key, const std::vector<ServerRecord>& servers) {
    const SettingsKey& key_line = settings_key_of_kind(KeyKind::server_key);
    const SettingsKey& trust_line = settings_key_of_kind(KeyKind::server_trust);
    std::vector<std::string> written;
    for (const auto& server : servers) {
      std::string text = server_path_text(server);
      if (!server_text_comes_back(text)) {
        leave_out(key, text);
        continue;
      }
      if (std::find(written.begin(), written.end(), text) != written.end()) {
        // The reader keeps the first server of a text; a second one would be
        // dropped and its key file given to the first.
        leave_out(key, text);
        continue;
      }
      written.push_back(text);
      field(key, text);
      for (const SettingsKey* k : {&key_line, &trust_line}) {
        const std::string_view value = trim_white_space(server.*std::get<std::string ServerRecord::*>(k->member));
        // An empty key file or fingerprint gets no line; the reader then leaves that field as
        // parse_server_address set it.
        if (!value.empty()) tabbed(k->name, text, value);
      }
    }
  }

  // Tries the real reading path: the text must parse, and the parsed record must give the
  // identical text. Otherwise the key and trust lines, which are matched by that text, would not
  // find their server.
  static bool server_text_comes_back(const std::string& text) {
    if (!writable(text)) return false;
    auto parsed = parse_server_address(text);
    return parsed && server_path_text(*parsed) == text;
  }

  // A key or trust line finds its server by the text before the first TAB, so
  // neither the server text nor the value may break that split or the line.
  void tabbed(std::string_view key, const std::string& text, std::string_view value) {
    // With a TAB in the server text, the reader would cut there, look for a shortened server text
    // and take the remainder as part of the value. What is reported is the server text, not the
    // value.
    if (text.find('\t') != std::string::npos || !writable(value)) {
      leave_out(key, text);
      return;
    }
    std::string v = text;
    v.push_back('\t');
    v.append(value);
    field(key, v);
  }

  // Appends without checking, so callers must pass a value already found writable, or one made of
  // digits.
  void field(std::string_view key, std::string_view value) {
    out_.append(key);
    out_.push_back('=');
    out_.append(value);
    out_.append(kEol);
  }
  void line(std::string_view text) {
    out_.append(text);
    out_.append(kEol);
  }
  // The value as reported: readable even when its bytes are not UTF-8.
  void leave_out(std::string_view key, std::string_view value) {
    if (left_out_) left_out_->push_back({std::string(key), lossy_utf8(value)});
  }

  std::string out_;
  // Not owned and may be null, in which case values are left out without a report.
  std::vector<LeftOutValue>* left_out_;
};

// ---- reading ----

std::vector<std::string> split_list(std::string_view value) {
  std::vector<std::string> items;
  size_t pos = 0;
  // pos may equal the size, which reads an empty last piece; after that piece pos is size + 1 and
  // the loop ends before substr could throw. "a||b" gives "a" and "b".
  while (pos <= value.size()) {
    size_t end = value.find('|', pos);
    if (end == std::string_view::npos) end = value.size();
    std::string_view item = trim_white_space(value.substr(pos, end - pos));
    if (!item.empty()) items.emplace_back(item);
    pos = end + 1;
  }
  return items;
}

const char* bool_word(bool b) { return b ? "true" : "false"; }

// The order of the parts matters: build_legacy_exclusion_matcher reads the first one after "v1|"
// as the build folders switch and compares it with the word "true", not with the "1" used in the
// file.
std::string legacy_fingerprint(const Settings& s) {
  std::string f = "v1|";
  f += bool_word(s.skip_build_folders);
  f += '|';
  f += bool_word(s.all_fixed_drives);
  f += '|' + join_lower(s.skip_drives);
  f += '|' + join_lower(s.folders);
  f += '|';
  f += bool_word(s.skip_rules_enabled);
  f += '|';
  f += bool_word(s.skip_hidden);
  f += '|';
  f += bool_word(s.skip_system);
  f += '|' + join_lower(s.exclude_folders);
  f += '|' + to_lower(s.exclude_files);
  f += '|' + to_lower(s.only_files);
  return f;
}

// A line without a TAB, or whose server is not in the list, changes nothing. When a server has two
// such lines, the later value replaces the earlier.
void attach_to_server(Settings& s, std::string_view value, std::string ServerRecord::*field) {
  size_t tab = value.find('\t');
  if (tab == std::string_view::npos) return;
  std::string_view text = trim_white_space(value.substr(0, tab));
  std::string_view rest = trim_white_space(value.substr(tab + 1));
  for (auto& server : s.servers) {
    if (server_path_text(server) == text) {
      server.*field = std::string(rest);
      return;
    }
  }
}

// Expects a trimmed value. When a key is repeated, the last line wins, lists included, except for
// servers, which add up.
void read_value(Settings& s, const SettingsKey& k, std::string_view value) {
  switch (k.kind) {
    case KeyKind::flag:
      s.*std::get<bool Settings::*>(k.member) = value == "1";
      return;
    case KeyKind::text:
    case KeyKind::rule_text:
      s.*std::get<std::string Settings::*>(k.member) = value;
      return;
    case KeyKind::language:
      s.*std::get<std::string Settings::*>(k.member) =
          (value == "en" || value == "ar" || value == "auto") ? std::string(value) : "auto";
      return;
    case KeyKind::list:
      s.*std::get<std::vector<std::string> Settings::*>(k.member) = split_list(value);
      return;
    case KeyKind::history_limit: {
      // Parsed as signed so that a negative number is clamped instead of counting as unreadable:
      // "-5" gives 0, "999" gives 200 and "abc" gives the default 50.
      auto n = parse_decimal<std::int64_t>(value, DecimalSign::plus_or_minus);
      const auto [min, max] = k.range;
      s.*std::get<std::uint64_t Settings::*>(k.member) =
          !n ? k.default_value
             : static_cast<std::uint64_t>(std::clamp<std::int64_t>(*n, static_cast<std::int64_t>(min),
                                                                    static_cast<std::int64_t>(max)));
      return;
    }
    case KeyKind::memory_mb: {
      auto n = parse_decimal<std::uint64_t>(value);
      // Zero is kept away from the clamp, which would turn automatic into 256. Other values are
      // clamped, so 5000 becomes 3500.
      s.*std::get<std::uint64_t Settings::*>(k.member) =
          (!n || *n == 0) ? k.default_value : k.range.clamp(*n);
      return;
    }
    case KeyKind::presets_version:
      // An unreadable version becomes 0, which makes read_settings migrate the settings.
      s.*std::get<std::uint32_t Settings::*>(k.member) =
          parse_decimal<std::uint32_t>(value).value_or(static_cast<std::uint32_t>(k.default_value));
      return;
    case KeyKind::server: {
      auto server = parse_server_address(value);
      if (!server) return;
      std::string text = server_path_text(*server);
      for (const auto& earlier : s.servers)
        if (server_path_text(earlier) == text) return;
      s.servers.push_back(std::move(*server));
      return;
    }
    case KeyKind::server_key:
    case KeyKind::server_trust:
      attach_to_server(s, value, std::get<std::string ServerRecord::*>(k.member));
      return;
  }
}

void read_line(Settings& s, std::string_view line) {
  // Splits at the first "=", so a value may itself contain "=".
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return;
  const std::string_view name = trim_white_space(line.substr(0, eq));
  if (const SettingsKey* k = find_settings_key(name)) read_value(s, *k, trim_white_space(line.substr(eq + 1)));
}

}  // namespace

std::string write_settings(const Settings& s, std::vector<LeftOutValue>* left_out) {
  Writer w(left_out);
  for (const SettingsKey& k : kSettingsKeys) w.key(k, s);
  return w.take();
}

Settings read_settings(std::string_view text) {
  Settings s = default_settings();
  // The defaults carry version 1. Starting from 0 makes a text without the version key, even an
  // empty one, count as written before the presets.
  s.exclusion_presets_version = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // One bad byte spoils one value at most, never the whole file (which the
    // next save would then overwrite with the defaults).
    if (is_valid_utf8(line)) {
      read_line(s, line);
    } else {
      // The repaired text is a temporary that lasts until read_line returns, so anything kept from
      // the line has to be copied into s, as read_value does.
      read_line(s, lossy_utf8(line));
    }
    pos = end + 1;
  }

  if (s.exclusion_presets_version == 0) {
    // Must run before the assignments below, since skip_build_folders is part of the fingerprint
    // and is about to be overwritten.
    s.legacy_exclusion_fingerprint = legacy_fingerprint(s);
    s.skip_build_folders = true;
    s.preset_temporary = true;
    s.preset_application = true;
    s.preset_system = true;
    s.exclusion_presets_version = 1;
    s.preset_notice_pending = true;
  }
  return s;
}

std::string settings_file_path() { return join_path(settings_dir(), kSettingsFileName); }

Result<Settings> read_settings_file(const std::string& path) {
  auto bytes = read_file(path);
  if (!bytes) return fail(bytes.error());
  return read_settings(*bytes);
}

// A missing file gives version 1 and no fingerprint, unlike an existing empty file, which is
// migrated.
Settings load_settings() {
  auto read = read_settings_file(settings_file_path());
  return read ? std::move(*read) : default_settings();
}

// The left-out list is returned only on success; if creating the folder or replacing the file
// fails, the caller gets just that error.
Result<std::vector<LeftOutValue>> save_settings_to(const std::string& path, const Settings& settings) {
  if (auto made = create_folders(parent_folder(path)); !made) return fail(made.error());
  std::vector<LeftOutValue> left_out;
  std::string text = write_settings(settings, &left_out);
  if (auto written = replace_file_contents(path, text); !written) return fail(written.error());
  return left_out;
}

Result<std::vector<LeftOutValue>> save_settings(const Settings& settings) {
  return save_settings_to(settings_file_path(), settings);
}

}  // namespace nv
