#pragma once
// Where the settings live, and the home folder the exclusion presets name.
//
// The settings folder is "NelvoFind" inside $XDG_CONFIG_HOME when that is set,
// non-empty and absolute, else inside ".config" of the home folder. The home
// folder is $HOME when set and non-empty, else the home folder of the user in
// the password database, else (no home at all) the system temporary folder for
// the settings and "/nonexistent" for the presets. Asking the password database
// keeps a program started without HOME (from some service managers and sudo
// set-ups) on the user's own settings instead of a fresh set in /tmp, which the
// next save would leave there for anyone to read.
//
// The *_for functions are pure and take the environment as a value, so tests
// can try every combination; the plain ones read the process environment.
// Any thread (the environment is only read).

#include <optional>
#include <string>

#include "core/base/paths.h"  // join_path, with which these folders are built

namespace nv {

struct SettingsEnvironment {
  std::optional<std::string> home;             // $HOME
  std::optional<std::string> xdg_config_home;  // $XDG_CONFIG_HOME
  std::optional<std::string> tmpdir;           // $TMPDIR
  std::optional<std::string> passwd_home;      // home folder of the user in the password database
};

// The process environment; the password database is asked only when HOME is
// unset or empty.
SettingsEnvironment current_settings_environment();

// The home folder of the real user id from the password database (getpwuid_r),
// or nothing when there is no entry or it has an empty home folder.
std::optional<std::string> passwd_home_folder();

// $HOME when non-empty, else the password database's home, else nothing.
std::optional<std::string> home_folder_for(const SettingsEnvironment& env);
std::optional<std::string> home_folder();

// $TMPDIR when non-empty, else "/tmp".
std::string system_temp_dir_for(const SettingsEnvironment& env);
std::string system_temp_dir();

// The settings folder, which holds "NelvoFind.ini" (and "history.txt").
std::string settings_dir_for(const SettingsEnvironment& env);
std::string settings_dir();

// The value of the "{home}" placeholder of the exclusion presets.
std::string home_placeholder_for(const SettingsEnvironment& env);
std::string home_placeholder();

}  // namespace nv
