#include "core/settings/settings_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>

#include "core/base/unicode.h"
#include "core/base/read_file.h"
#include "core/base/atomic_write.h"
#include "core/base/user_folders.h"
#include "core/base/paths.h"
#include "core/base/text.h"

namespace nv {
namespace {

constexpr std::string_view kHeader = "[NelvoFind]";
constexpr std::string_view kEol = "\r\n";

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// ---- writing ----

class Writer {
 public:
  explicit Writer(std::vector<LeftOutValue>* left_out) : left_out_(left_out) { line(kHeader); }

  void boolean(std::string_view key, bool v) { field(key, v ? "1" : "0"); }
  void number(std::string_view key, std::uint64_t v) { field(key, std::to_string(v)); }

  void text(std::string_view key, const std::string& v) {
    if (has_line_break(v)) {
      leave_out(key, v);
      field(key, "");
    } else {
      field(key, v);
    }
  }

  void list(std::string_view key, const std::vector<std::string>& items) {
    std::string joined;
    bool first = true;
    for (const auto& item : items) {
      if (has_line_break(item) || item.find('|') != std::string::npos) {
        leave_out(key, item);
        continue;
      }
      if (!first) joined.push_back('|');
      joined.append(item);
      first = false;
    }
    field(key, joined);
  }

  // A rule text of ";"/","-separated items: an item holding a line break is
  // left out and the others keep their exact bytes, quotes and separators.
  void rule_items(std::string_view key, const std::string& v) {
    if (!has_line_break(v)) return field(key, v);
    std::string kept;
    bool quoted = false;
    size_t start = 0;
    auto segment = [&](size_t end, bool with_separator) {
      std::string_view seg = std::string_view(v).substr(start, end - start);
      if (has_line_break(seg)) {
        leave_out(key, std::string(trim_white_space(seg)));
      } else {
        kept.append(seg);
        if (with_separator) kept.push_back(v[end]);
      }
      start = end + 1;
    };
    for (size_t i = 0; i < v.size(); ++i) {
      if (v[i] == '"') {
        quoted = !quoted;
      } else if ((v[i] == ',' || v[i] == ';') && !quoted) {
        segment(i, /*with_separator=*/true);
        quoted = false;
      }
    }
    segment(v.size(), /*with_separator=*/false);
    field(key, kept);
  }

  void servers(const std::vector<ServerRecord>& servers) {
    std::vector<std::string> written;
    for (const auto& server : servers) {
      std::string text = server_path_text(server);
      if (!server_text_comes_back(text)) {
        leave_out("server", text);
        continue;
      }
      if (std::find(written.begin(), written.end(), text) != written.end()) {
        // The reader keeps the first server of a text; a second one would be
        // dropped and its key file given to the first.
        leave_out("server", text);
        continue;
      }
      written.push_back(text);
      field("server", text);
      std::string_view key_file = trim_white_space(server.key_file);
      if (!key_file.empty()) tabbed("server_key", text, key_file);
      if (!server.trusted_fingerprint.empty()) tabbed("server_trust", text, server.trusted_fingerprint);
    }
  }

  std::string take() { return std::move(out_); }

 private:
  static bool server_text_comes_back(const std::string& text) {
    if (has_line_break(text)) return false;
    auto parsed = parse_server_address(text);
    return parsed && server_path_text(*parsed) == text;
  }

  // A key or trust line finds its server by the text before the first TAB, so
  // neither the server text nor the value may break that split or the line.
  void tabbed(std::string_view key, const std::string& text, std::string_view value) {
    if (text.find('\t') != std::string::npos || has_line_break(value)) {
      leave_out(key, text);
      return;
    }
    std::string v = text;
    v.push_back('\t');
    v.append(value);
    field(key, v);
  }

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
  void leave_out(std::string_view key, std::string value) {
    if (left_out_) left_out_->push_back({std::string(key), std::move(value)});
  }

  std::string out_;
  std::vector<LeftOutValue>* left_out_;
};

// ---- reading ----

// Decimal digits only, after the optional sign already taken off.
template <class T>
std::optional<T> parse_digits(std::string_view s) {
  if (s.empty()) return std::nullopt;
  T value{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

template <class T>
std::optional<T> parse_unsigned(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.starts_with('-') || s.starts_with('+')) return std::nullopt;
  return parse_digits<T>(s);
}

std::optional<std::int64_t> parse_signed(std::string_view s) {
  bool negative = false;
  if (s.starts_with('+') || s.starts_with('-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.starts_with('+') || s.starts_with('-')) return std::nullopt;
  // Parsed with its sign so that the most negative value does not overflow.
  std::string signed_text = negative ? "-" + std::string(s) : std::string(s);
  if (s.empty()) return std::nullopt;
  return parse_digits<std::int64_t>(signed_text);
}

std::vector<std::string> split_list(std::string_view value) {
  std::vector<std::string> items;
  size_t pos = 0;
  while (pos <= value.size()) {
    size_t end = value.find('|', pos);
    if (end == std::string_view::npos) end = value.size();
    std::string_view item = trim_white_space(value.substr(pos, end - pos));
    if (!item.empty()) items.emplace_back(item);
    pos = end + 1;
  }
  return items;
}

std::string join_lower(const std::vector<std::string>& items) {
  std::string joined;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) joined.push_back('|');
    joined.append(items[i]);
  }
  return to_lower(joined);
}

const char* bool_word(bool b) { return b ? "true" : "false"; }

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

bool* bool_field(Settings& s, std::string_view key) {
  struct Entry {
    std::string_view key;
    bool Settings::*field;
  };
  static constexpr Entry kBools[] = {
      {"dark_mode", &Settings::dark_mode},
      {"all_fixed_drives", &Settings::all_fixed_drives},
      {"skip_rules_enabled", &Settings::skip_rules_enabled},
      {"skip_hidden", &Settings::skip_hidden},
      {"skip_system", &Settings::skip_system},
      {"group_identical", &Settings::group_identical},
      {"striped_rows", &Settings::striped_rows},
      {"check_on_startup", &Settings::check_on_startup},
      {"indexing_paused", &Settings::indexing_paused},
      {"keep_history", &Settings::keep_history},
      {"skip_build_folders", &Settings::skip_build_folders},
      {"preset_temporary", &Settings::preset_temporary},
      {"preset_application", &Settings::preset_application},
      {"preset_system", &Settings::preset_system},
      {"preset_notice_pending", &Settings::preset_notice_pending},
      {"look_inside_packages", &Settings::look_inside_packages},
      {"index_archives", &Settings::index_archives},
      {"arabic_loose", &Settings::arabic_loose},
  };
  for (const auto& e : kBools)
    if (e.key == key) return &(s.*e.field);
  return nullptr;
}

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

void read_line(Settings& s, std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return;
  std::string_view key = trim_white_space(line.substr(0, eq));
  std::string_view value = trim_white_space(line.substr(eq + 1));

  if (bool* b = bool_field(s, key)) {
    *b = value == "1";
  } else if (key == "skip_drives") {
    s.skip_drives = split_list(value);
  } else if (key == "folders") {
    s.folders = split_list(value);
  } else if (key == "exclude_folders") {
    s.exclude_folders = split_list(value);
  } else if (key == "index_folder") {
    s.index_folder = value;
  } else if (key == "exclude_files") {
    s.exclude_files = value;
  } else if (key == "only_files") {
    s.only_files = value;
  } else if (key == "language") {
    s.language = (value == "en" || value == "ar" || value == "auto") ? std::string(value) : "auto";
  } else if (key == "history_limit") {
    auto n = parse_signed(value);
    s.history_limit = n ? static_cast<std::uint64_t>(std::clamp<std::int64_t>(*n, 0, 200)) : 50;
  } else if (key == "index_memory_mb") {
    auto n = parse_unsigned<std::uint64_t>(value);
    s.index_memory_mb = (!n || *n == 0) ? 0 : std::clamp<std::uint64_t>(*n, 256, 3500);
  } else if (key == "exclusion_presets_version") {
    s.exclusion_presets_version = parse_unsigned<std::uint32_t>(value).value_or(0);
  } else if (key == "server") {
    auto server = parse_server_address(value);
    if (!server) return;
    std::string text = server_path_text(*server);
    for (const auto& earlier : s.servers)
      if (server_path_text(earlier) == text) return;
    s.servers.push_back(std::move(*server));
  } else if (key == "server_key") {
    attach_to_server(s, value, &ServerRecord::key_file);
  } else if (key == "server_trust") {
    attach_to_server(s, value, &ServerRecord::trusted_fingerprint);
  }
}

}  // namespace

std::string write_settings(const Settings& s, std::vector<LeftOutValue>* left_out) {
  Writer w(left_out);
  w.boolean("dark_mode", s.dark_mode);
  w.text("index_folder", s.index_folder);
  w.boolean("all_fixed_drives", s.all_fixed_drives);
  w.list("skip_drives", s.skip_drives);
  w.list("folders", s.folders);
  w.boolean("skip_rules_enabled", s.skip_rules_enabled);
  w.boolean("skip_hidden", s.skip_hidden);
  w.boolean("skip_system", s.skip_system);
  w.list("exclude_folders", s.exclude_folders);
  w.rule_items("exclude_files", s.exclude_files);
  w.rule_items("only_files", s.only_files);
  w.text("language", s.language);
  w.boolean("group_identical", s.group_identical);
  w.boolean("striped_rows", s.striped_rows);
  w.boolean("check_on_startup", s.check_on_startup);
  w.boolean("indexing_paused", s.indexing_paused);
  w.boolean("keep_history", s.keep_history);
  w.number("history_limit", std::min<std::uint64_t>(s.history_limit, 200));
  w.number("index_memory_mb", s.index_memory_mb);
  w.boolean("skip_build_folders", s.skip_build_folders);
  w.boolean("preset_temporary", s.preset_temporary);
  w.boolean("preset_application", s.preset_application);
  w.boolean("preset_system", s.preset_system);
  w.number("exclusion_presets_version", s.exclusion_presets_version);
  w.boolean("preset_notice_pending", s.preset_notice_pending);
  w.boolean("look_inside_packages", s.look_inside_packages);
  w.boolean("index_archives", s.index_archives);
  w.boolean("arabic_loose", s.arabic_loose);
  w.servers(s.servers);
  return w.take();
}

Settings read_settings(std::string_view text) {
  Settings s = default_settings();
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
      read_line(s, lossy_utf8(line));
    }
    pos = end + 1;
  }

  if (s.exclusion_presets_version == 0) {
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

Settings load_settings() {
  auto read = read_settings_file(settings_file_path());
  return read ? std::move(*read) : default_settings();
}

Result<std::vector<LeftOutValue>> save_settings_to(const std::string& path, const Settings& settings) {
  size_t sep = path.find_last_of('/');
  if (sep != std::string::npos && sep > 0) {
    if (auto made = create_folders(path.substr(0, sep)); !made) return fail(made.error());
  }
  std::vector<LeftOutValue> left_out;
  std::string text = write_settings(settings, &left_out);
  if (auto written = replace_file_contents(path, text); !written) return fail(written.error());
  return left_out;
}

Result<std::vector<LeftOutValue>> save_settings(const Settings& settings) {
  return save_settings_to(settings_file_path(), settings);
}

}  // namespace nv
