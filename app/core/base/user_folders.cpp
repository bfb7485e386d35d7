/*
 * Works out the home, temporary and settings folders by falling back from one source to the next.
 * One function takes a snapshot of the environment, the *_for functions choose from that snapshot
 * alone, and the plain versions join the two steps with a fresh snapshot on each call. An empty
 * value counts as unset throughout.
 */
#include "core/base/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/base/paths.h"
namespace nv {
namespace {

std::optional<std::string> env_value(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

bool non_empty(const std::optional<std::string>& v) { return v && !v->empty(); }

}  // namespace

std::optional<std::string> passwd_home_folder() {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf() gives -1 when it has no size to suggest.
  size_t size = hint > 0 ? static_cast<size_t>(hint) : 4096;
  // The entry may not fit the suggested size; grow until it does, within reason.
  for (; size <= (1u << 20); size *= 2) {
    std::vector<char> buffer(size);
    passwd entry{};
    passwd* found = nullptr;
    int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    // The buffer was too small: from 4096 the size doubles up to 1 MiB, which is still tried, and
    // after that the answer is nothing.
    if (rc == ERANGE) continue;
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') return std::nullopt;
    // Copied out because pw_dir points into the buffer, which is freed when this pass of the loop
    // ends.
    return std::string(found->pw_dir);
  }
  return std::nullopt;
}

SettingsEnvironment current_settings_environment() {
  SettingsEnvironment env;
  env.home = env_value("HOME");
  env.xdg_config_home = env_value("XDG_CONFIG_HOME");
  env.tmpdir = env_value("TMPDIR");
  if (!non_empty(env.home)) env.passwd_home = passwd_home_folder();
  return env;
}

std::optional<std::string> home_folder_for(const SettingsEnvironment& env) {
  if (non_empty(env.home)) return env.home;
  if (non_empty(env.passwd_home)) return env.passwd_home;
  return std::nullopt;
}

std::optional<std::string> home_folder() { return home_folder_for(current_settings_environment()); }

std::string system_temp_dir_for(const SettingsEnvironment& env) {
  return non_empty(env.tmpdir) ? *env.tmpdir : std::string("/tmp");
}

std::string system_temp_dir() { return system_temp_dir_for(current_settings_environment()); }

std::string settings_dir_for(const SettingsEnvironment& env) {
  std::string base;
  // The emptiness test must come first, as front() needs a character. A relative value such as
  // "cfg" is passed over, since it would change meaning with the working directory.
  if (non_empty(env.xdg_config_home) && env.xdg_config_home->front() == '/') {
    base = *env.xdg_config_home;
  } else {
    base = join_path(home_folder_for(env).value_or(system_temp_dir_for(env)), ".config");
  }
  return join_path(base, "NelvoFind");
}

std::string settings_dir() { return settings_dir_for(current_settings_environment()); }

std::string home_placeholder_for(const SettingsEnvironment& env) {
  return home_folder_for(env).value_or("/nonexistent");
}

std::string home_placeholder() { return home_placeholder_for(current_settings_environment()); }

}  // namespace nv
