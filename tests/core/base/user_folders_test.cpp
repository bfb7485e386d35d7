/*
 * Tests how the settings folder, the home placeholder and the temporary folder are chosen from
 * HOME, XDG_CONFIG_HOME, TMPDIR and the password database. The table cases pass these values in
 * directly and so do not depend on the machine; two further tests change the real environment to
 * check the functions that read it.
 */
#include "core/base/user_folders.h"

#include <gtest/gtest.h>

#include "core/settings/test_env.h"

namespace nv {
namespace {

TEST(SettingsDir, Environments) {
  using O = std::optional<std::string>;
  // An absolute XDG folder wins, even without a home; an empty or relative one is passed over.
  // After it come HOME, the password database, TMPDIR and /tmp, with an empty value counting as
  // unset.
  struct Case {
    O home, xdg, tmpdir, passwd;
    const char* want;
  } cases[] = {
      {"/home/u", O{}, O{}, O{}, "/home/u/.config/NelvoFind"},
      {"/home/u", "/cfg", O{}, O{}, "/cfg/NelvoFind"},
      {"/home/u", "", O{}, O{}, "/home/u/.config/NelvoFind"},
      {"/home/u", "relative/cfg", O{}, O{}, "/home/u/.config/NelvoFind"},
      {"/home/u/", O{}, O{}, O{}, "/home/u/.config/NelvoFind"},
      {O{}, O{}, O{}, "/home/pw", "/home/pw/.config/NelvoFind"},  // from the password database
      {"", O{}, O{}, "/home/pw", "/home/pw/.config/NelvoFind"},
      {O{}, O{}, "/scratch", O{}, "/scratch/.config/NelvoFind"},  // no home at all
      {O{}, O{}, O{}, O{}, "/tmp/.config/NelvoFind"},
      {"", O{}, "", "", "/tmp/.config/NelvoFind"},
      {O{}, "/cfg", O{}, O{}, "/cfg/NelvoFind"},
  };
  for (const auto& c : cases) {
    SettingsEnvironment env{c.home, c.xdg, c.tmpdir, c.passwd};
    EXPECT_EQ(settings_dir_for(env), c.want)
        << "HOME=" << c.home.value_or("(unset)") << " XDG=" << c.xdg.value_or("(unset)")
        << " TMPDIR=" << c.tmpdir.value_or("(unset)") << " passwd=" << c.passwd.value_or("(none)");
  }
}

TEST(SettingsDir, HomePlaceholder) {
  EXPECT_EQ(home_placeholder_for({"/h", {}, {}, {}}), "/h");
  EXPECT_EQ(home_placeholder_for({"", {}, {}, "/pw"}), "/pw");
  // Unlike the settings folder, the placeholder does not fall back to TMPDIR: "/t" is ignored
  // here.
  EXPECT_EQ(home_placeholder_for({{}, {}, "/t", {}}), "/nonexistent");
}

TEST(SettingsDir, ReadsTheProcessEnvironment) {
  testing::ScopedEnv home("HOME", "/some/home");
  testing::ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(settings_dir(), "/some/home/.config/NelvoFind");
  EXPECT_EQ(home_folder(), "/some/home");
  // Changed between two calls to show that settings_dir() reads the environment anew instead of
  // keeping its first answer.
  testing::ScopedEnv xdg2("XDG_CONFIG_HOME", "/x/y");
  EXPECT_EQ(settings_dir(), "/x/y/NelvoFind");
}

TEST(SettingsDir, WithoutHomeAsksThePasswordDatabase) {
  testing::ScopedEnv home("HOME", std::nullopt);
  testing::ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
  std::optional<std::string> pw = passwd_home_folder();
  SettingsEnvironment env = current_settings_environment();
  EXPECT_EQ(env.passwd_home, pw);
  // Whether the user has a password entry depends on the machine, so both outcomes are covered.
  if (pw) {
    EXPECT_EQ(settings_dir(), *pw + "/.config/NelvoFind");
    EXPECT_EQ(home_placeholder(), *pw);
  } else {
    EXPECT_EQ(home_placeholder(), "/nonexistent");
  }
}

TEST(SystemTempDir, Cases) {
  EXPECT_EQ(system_temp_dir_for({{}, {}, "/scratch", {}}), "/scratch");
  EXPECT_EQ(system_temp_dir_for({{}, {}, "", {}}), "/tmp");
  EXPECT_EQ(system_temp_dir_for({}), "/tmp");
}

}  // namespace
}  // namespace nv
