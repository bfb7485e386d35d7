#pragma once
// The settings file NelvoFind.ini: reading, writing, loading and saving.
//
// Format (UTF-8, lines ended by CR LF when written, LF alone accepted):
//   [NelvoFind]
//   dark_mode=0            one "key=value" line per field, in a fixed order
//   ...                    bools "1"/"0", numbers decimal, texts as they are,
//   arabic_loose=1         lists joined with "|"
//   server=<server path text>
//   server_key=<server path text><TAB><key file>       when there is a key file
//   server_trust=<server path text><TAB><fingerprint>  when one is confirmed
// Passwords and passphrases never appear here. The same text is the exclusions
// snapshot index.exclusions beside the index.
//
// Reading never fails: unknown keys, bad values and broken lines fall back to
// the defaults field by field, a line that is not valid UTF-8 is read with its
// bad bytes replaced, and settings written before the exclusion presets
// existed are migrated (the presets switched on, the old state kept in
// legacy_exclusion_fingerprint).
//
// One table (settings_keys.h) holds every key with the field it stands for,
// how its value is written and read and the range of a number, so no key can
// be read but not written or the other way round, and the lines come out in
// its order.
//
// Writing never puts a value into the file that would not read back as
// itself. Values lose their surrounding white space first, as the reader
// would (so one that only ends in a line break is kept); then a text, list
// item, rule item, key file or fingerprint that still holds CR or LF or whose
// bytes are not UTF-8, a list item holding "|", a server whose path text is
// not UTF-8, does not parse back to itself or repeats an earlier one, is left
// out and reported to the caller. So no value can ever add a line of its own
// to the file, and the file is always UTF-8.
//
// Saving replaces the file atomically (atomic_write.h): a cut write leaves the
// previous file whole. Callers serialise saves (the shell's settings-save lock).

#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/settings/settings.h"

namespace nv {

inline constexpr std::string_view kSettingsFileName = "NelvoFind.ini";

// A value that write_settings left out because it could not come back.
struct LeftOutValue {
  std::string key;    // the settings key ("folders", "server", "server_key", ...)
  std::string value;  // the list item, text, or server path text left out (bad bytes as U+FFFD)

  bool operator==(const LeftOutValue&) const = default;
};

// The file text of `settings`. Values that could not be read back are left
// out of their lines and, when `left_out` is given, appended to it.
std::string write_settings(const Settings& settings, std::vector<LeftOutValue>* left_out = nullptr);

// The settings of a file text (any bytes). Never fails.
Settings read_settings(std::string_view text);

// settings_dir() joined with "NelvoFind.ini".
std::string settings_file_path();

// The settings read from `path`: an error when the file cannot be read (kind
// not_found when it is missing), else read_settings of its bytes.
Result<Settings> read_settings_file(const std::string& path);

// The settings of settings_file_path(); the defaults (unmigrated) when the file
// is missing or unreadable. Never fails.
Settings load_settings();

// Writes write_settings(settings) to `path`, creating its folder with missing
// parents first. On success, the values left out (usually none).
Result<std::vector<LeftOutValue>> save_settings_to(const std::string& path, const Settings& settings);

// save_settings_to(settings_file_path(), settings).
Result<std::vector<LeftOutValue>> save_settings(const Settings& settings);

}  // namespace nv
