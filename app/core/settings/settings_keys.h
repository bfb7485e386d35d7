#pragma once
// Every key of the settings file, described once: its name, how its value is
// written and read, the field it stands for and, for numbers, the values it
// may take and what an unreadable value reads as.
//
// The file reader and writer (settings_file.h) go through this table, so no
// key can be read but not written or the other way round, and the lines come
// out in its order. Pages that edit a number take its range from here.
//
// Plain constant data and pure functions; any thread.

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "core/settings/settings.h"

namespace nv {

// How a key's value is written and read.
enum class KeyKind : unsigned char {
  flag,             // "1" or "0"; read: true exactly for "1"
  text,             // the text as it is (trimmed)
  language,         // a text; read: "en", "ar" or "auto", anything else "auto"
  rule_text,        // ";"/","-separated rule items, written item by item
  list,             // items joined with "|"
  history_limit,    // signed; written at most the range's top, read clamped to the range
  memory_mb,        // unsigned; 0 stays 0 (automatic), others read clamped to the range
  presets_version,  // unsigned 32-bit
  server,           // one line per server: its server path text; the lines below follow it
  server_key,       // server path text, TAB, key file (servers with one)
  server_trust,     // server path text, TAB, confirmed fingerprint (servers with one)
};

using KeyMember = std::variant<std::monostate, bool Settings::*, std::string Settings::*,
                               std::vector<std::string> Settings::*, std::uint64_t Settings::*,
                               std::uint32_t Settings::*, std::string ServerRecord::*>;

// The values a number key may take, both ends included.
struct KeyRange {
  std::uint64_t min = 0;
  std::uint64_t max = 0;

  constexpr std::uint64_t clamp(std::uint64_t v) const { return v < min ? min : v > max ? max : v; }
};

struct SettingsKey {
  std::string_view name;
  KeyKind kind;
  KeyMember member;
  KeyRange range = {};               // numbers only
  std::uint64_t default_value = 0;   // numbers only: what an unreadable value reads as
};

// Every key of the file, in the order the lines are written.
inline constexpr SettingsKey kSettingsKeys[] = {
    {"dark_mode", KeyKind::flag, &Settings::dark_mode},
    {"index_folder", KeyKind::text, &Settings::index_folder},
    {"all_fixed_drives", KeyKind::flag, &Settings::all_fixed_drives},
    {"skip_drives", KeyKind::list, &Settings::skip_drives},
    {"folders", KeyKind::list, &Settings::folders},
    {"skip_rules_enabled", KeyKind::flag, &Settings::skip_rules_enabled},
    {"skip_hidden", KeyKind::flag, &Settings::skip_hidden},
    {"skip_system", KeyKind::flag, &Settings::skip_system},
    {"exclude_folders", KeyKind::list, &Settings::exclude_folders},
    {"exclude_files", KeyKind::rule_text, &Settings::exclude_files},
    {"only_files", KeyKind::rule_text, &Settings::only_files},
    {"language", KeyKind::language, &Settings::language},
    {"group_identical", KeyKind::flag, &Settings::group_identical},
    {"striped_rows", KeyKind::flag, &Settings::striped_rows},
    {"check_on_startup", KeyKind::flag, &Settings::check_on_startup},
    {"indexing_paused", KeyKind::flag, &Settings::indexing_paused},
    {"keep_history", KeyKind::flag, &Settings::keep_history},
    {"history_limit", KeyKind::history_limit, &Settings::history_limit, {0, 200}, 50},
    {"index_memory_mb", KeyKind::memory_mb, &Settings::index_memory_mb, {256, 3500}, 0},
    {"skip_build_folders", KeyKind::flag, &Settings::skip_build_folders},
    {"preset_temporary", KeyKind::flag, &Settings::preset_temporary},
    {"preset_application", KeyKind::flag, &Settings::preset_application},
    {"preset_system", KeyKind::flag, &Settings::preset_system},
    // 0: written before the exclusion presets existed (the reader migrates it).
    {"exclusion_presets_version", KeyKind::presets_version, &Settings::exclusion_presets_version,
     {0, UINT32_MAX}, 0},
    {"preset_notice_pending", KeyKind::flag, &Settings::preset_notice_pending},
    {"look_inside_packages", KeyKind::flag, &Settings::look_inside_packages},
    {"index_archives", KeyKind::flag, &Settings::index_archives},
    {"arabic_loose", KeyKind::flag, &Settings::arabic_loose},
    {"server", KeyKind::server, {}},
    {"server_key", KeyKind::server_key, &ServerRecord::key_file},
    {"server_trust", KeyKind::server_trust, &ServerRecord::trusted_fingerprint},
};

// The key named `name`; none for a name the file does not know.
const SettingsKey* find_settings_key(std::string_view name);

// The first key of `kind` (each number kind has one key).
const SettingsKey& settings_key_of_kind(KeyKind kind);

// The range of the setting index_memory_mb in MiB (its 0 means automatic).
KeyRange index_memory_range();

// The memory limit in bytes of the setting index_memory_mb: `automatic` (bytes)
// for 0, else the setting clamped to index_memory_range(), in MiB.
std::uint64_t effective_memory_limit(std::uint64_t index_memory_mb, std::uint64_t automatic);

}  // namespace nv
