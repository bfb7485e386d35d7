/*
 * Feeds argument lists to the parser and checks the resulting mode, width and creator settings.
 * The cases go through parse(), which puts a program name in front, except those on the program
 * path and on raw argv. Together they pin down that options match by exact text, that an option's
 * value can itself count as an option, and that missing or malformed input falls back to a
 * default.
 */
#include "ui/shell/command_line.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

// Takes the list by value, so the inserted program name stays out of the Case whose arguments are
// printed on failure.
CommandLine parse(std::vector<std::string> args) {
  args.insert(args.begin(), "nvfind");
  return parse_command_line(args);
}

TEST(CommandLine, ModesInPriorityOrder) {
  struct Case {
    std::vector<std::string> args;
    StartMode want;
  };
  // The mixed rows rank bench_scan over version and version over machine_version. Case matters,
  // and an attached "=1" is no match.
  const Case cases[] = {
      {{}, StartMode::window},
      {{"--version"}, StartMode::version},
      {{"-V"}, StartMode::version},
      {{"--machine-version"}, StartMode::machine_version},
      {{"--machine-version", "--version"}, StartMode::version},
      {{"--version", "--bench-scan", "/tmp"}, StartMode::bench_scan},
      {{"--bench-scan"}, StartMode::bench_scan},
      {{"--search", "--version"}, StartMode::version},  // a value is also an argument
      {{"-v"}, StartMode::window},
      {{"--Version"}, StartMode::window},
      {{"--version=1"}, StartMode::window},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(parse(c.args).mode, c.want) << joined;
  }
}

// No program name is added here, so the option sits at index 0; a parser that skipped the first
// element would fail both checks.
TEST(CommandLine, ProgramPathCountsAsAnArgument) {
  EXPECT_EQ(parse_command_line({"--version"}).mode, StartMode::version);
  EXPECT_EQ(parse_command_line({"--dark"}).creator.theme, ThemeChoice::dark);
}

TEST(CommandLine, WidthIsReadAndClamped) {
  struct Case {
    std::vector<std::string> args;
    float want;
  };
  // The default is 1000 and the range is 420 to 2400. Finite numbers outside the range are
  // clamped, so -5 gives 420, but text that is not wholly a number, and infinity in either
  // direction, gives the default: 1e50 yields 1000, not 2400.
  const Case cases[] = {
      {{}, 1000.0f},
      {{"--width", "5000"}, 2400.0f},
      {{"--width", "100"}, 420.0f},
      {{"--width", "abc"}, 1000.0f},
      {{"--width", "inf"}, 1000.0f},
      {{"--width", "-inf"}, 1000.0f},
      {{"--width", "NaN"}, 1000.0f},
      {{"--width"}, 1000.0f},
      {{"--width", "1000.5"}, 1000.5f},
      {{"--width", "800"}, 800.0f},
      {{"--width", "+800"}, 800.0f},
      {{"--width", "-5"}, 420.0f},
      {{"--width", "1e3"}, 1000.0f},
      {{"--width", "7.5e2"}, 750.0f},
      {{"--width", ".5e3"}, 500.0f},
      {{"--width", "1e-50"}, 420.0f},  // reads as 0
      {{"--width", "1e50"}, 1000.0f},  // reads as infinity
      {{"--width", " 800"}, 1000.0f},
      {{"--width", "800 "}, 1000.0f},
      {{"--width", "800px"}, 1000.0f},
      {{"--width", "0x300"}, 1000.0f},
      {{"--width", ""}, 1000.0f},
      {{"--width", "900", "--width", "500"}, 900.0f},  // the first occurrence wins
      {{"--width", "--dark"}, 1000.0f},
  };
  for (const auto& c : cases) {
    std::string joined;
    // The brackets keep empty arguments and stray spaces visible in the failure text.
    for (const auto& a : c.args) joined += "[" + a + "] ";
    EXPECT_EQ(parse(c.args).width, c.want) << joined;
  }
}

TEST(CommandLine, SearchText) {
  EXPECT_EQ(parse({"--search", "report"}).creator.search_text, "report");
  EXPECT_EQ(parse({"-search", "a b"}).creator.search_text, "a b");
  EXPECT_EQ(parse({"-s", "x"}).creator.search_text, "x");
  EXPECT_EQ(parse({"-s"}).creator.search_text, "");
  EXPECT_EQ(parse({}).creator.search_text, "");
  // Whichever of the three comes first in the list.
  EXPECT_EQ(parse({"-s", "first", "--search", "second"}).creator.search_text, "first");
  EXPECT_EQ(parse({"--search", "first", "-s", "second"}).creator.search_text, "first");
  // A value is taken whatever it looks like, and still counts as an option.
  CommandLine cl = parse({"-s", "--dark"});
  EXPECT_EQ(cl.creator.search_text, "--dark");
  EXPECT_EQ(cl.creator.theme, ThemeChoice::dark);
}

// Without a value the path and the language stay unset, while show_target becomes an empty string,
// the same as when the option is not given.
TEST(CommandLine, ValuedOptionsWithoutValueAreAbsent) {
  CommandLine cl = parse({"--screenshot"});
  EXPECT_FALSE(cl.creator.screenshot_path);
  EXPECT_FALSE(parse({"--lang"}).creator.language);
  EXPECT_EQ(parse({"--show"}).creator.show_target, "");

  cl = parse({"--screenshot", "out.png", "--lang", "AR", "--show", "about", "--demo"});
  ASSERT_TRUE(cl.creator.screenshot_path);
  EXPECT_EQ(*cl.creator.screenshot_path, "out.png");
  ASSERT_TRUE(cl.creator.language);
  EXPECT_EQ(*cl.creator.language, "AR");
  EXPECT_EQ(cl.creator.show_target, "about");
  EXPECT_TRUE(cl.creator.demo);
  EXPECT_FALSE(parse({}).creator.demo);
}

TEST(CommandLine, Theme) {
  EXPECT_EQ(parse({}).creator.theme, ThemeChoice::not_given);
  EXPECT_EQ(parse({"--light"}).creator.theme, ThemeChoice::light);
  EXPECT_EQ(parse({"--dark"}).creator.theme, ThemeChoice::dark);
  EXPECT_EQ(parse({"--light", "--dark"}).creator.theme, ThemeChoice::dark);
  // Dark wins in both orders, so neither the first nor the last occurrence decides.
  EXPECT_EQ(parse({"--dark", "--light"}).creator.theme, ThemeChoice::dark);
}

TEST(CommandLine, InvalidUtf8ArgumentsBecomeReplacementCharacters) {
  char program[] = "nvfind";
  char opt[] = "--search";
  // The literal is split because b is a hex digit: written in one piece, the escape would swallow
  // it.
  char bad[] = "a\xff" "b";
  char* argv[] = {program, opt, bad, nullptr};
  std::vector<std::string> args = collect_arguments(3, argv);
  ASSERT_EQ(args.size(), 3u);
  // The one bad byte becomes U+FFFD, three bytes in UTF-8, so the text grows from 3 to 5 bytes.
  EXPECT_EQ(args[2], "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(parse_command_line(args).creator.search_text, "a\xEF\xBF\xBD" "b");
}

}  // namespace
}  // namespace nv
