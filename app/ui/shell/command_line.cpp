/*
 * Turns the process arguments into a CommandLine. collect_arguments makes them UTF-8, then
 * parse_command_line searches the whole list again for each option, so different options may come
 * in any order. Nothing here reports an error: a missing or malformed value leaves the default or
 * stays unset.
 */
#include "ui/shell/command_line.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "core/base/unicode.h"

namespace nv {
namespace {

// Index of the first argument equal to any of `names`, or npos.
size_t find_option(const std::vector<std::string>& args, std::initializer_list<std::string_view> names) {
  // Arguments form the outer loop, so the earliest argument wins, not the first name: `-s a
  // --search b` gives "a".
  for (size_t i = 0; i < args.size(); ++i) {
    for (std::string_view n : names) {
      if (args[i] == n) return i;
    }
  }
  return std::string_view::npos;
}

bool has_option(const std::vector<std::string>& args, std::string_view name) {
  return find_option(args, {name}) != std::string_view::npos;
}

// The argument after the first of `names`; none when absent or last.
std::optional<std::string> option_value(const std::vector<std::string>& args,
                                        std::initializer_list<std::string_view> names) {
  size_t i = find_option(args, names);
  // The value is not consumed: in `--width --dark` the width text is "--dark", and the dark theme
  // is chosen too.
  if (i == std::string_view::npos || i + 1 >= args.size()) return std::nullopt;
  return args[i + 1];
}

// A decimal floating-point text and nothing else: an optional sign, digits with
// an optional point, an optional exponent, or inf/infinity/nan. No blanks, no
// hexadecimal.
std::optional<float> read_float(std::string_view text) {
  // strtof skips leading blanks by itself, so they are refused here.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  // strtof would read "0x10" as 16.
  if (text.find_first_of("xX") != std::string_view::npos) return std::nullopt;
  // strtof also accepts the form nan(...).
  if (text.find('(') != std::string_view::npos) return std::nullopt;
  std::string copy(text);
  char* end = nullptr;
  float value = std::strtof(copy.c_str(), &end);
  // For "12px" strtof stops at the p, short of the end, so the text is refused.
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

}  // namespace

std::vector<std::string> collect_arguments(int argc, char** argv) {
  std::vector<std::string> args;
  args.reserve(static_cast<size_t>(std::max(argc, 0)));
  // A null entry becomes an empty text, which keeps the indices equal to those of argv.
  for (int i = 0; i < argc; ++i) args.push_back(lossy_utf8(argv[i] ? argv[i] : ""));
  return args;
}

float window_width_from(std::optional<std::string_view> text) {
  float width = kDefaultWindowWidth;
  if (text) {
    // "1e99" overflows to infinity and so gives 1000, not the upper limit; 5000 is finite and is
    // clamped to 2400.
    if (auto v = read_float(*text); v && std::isfinite(*v)) width = *v;
  }
  return std::clamp(width, kMinWindowWidth, kMaxWindowWidth);
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine cl;
  // The order of these tests decides when several modes are given, not the order of the arguments.
  if (has_option(args, "--bench-scan")) {
    cl.mode = StartMode::bench_scan;
  } else if (has_option(args, "--version") || has_option(args, "-V")) {
    cl.mode = StartMode::version;
  } else if (has_option(args, "--machine-version")) {
    cl.mode = StartMode::machine_version;
  }

  AppCreator& c = cl.creator;
  c.screenshot_path = option_value(args, {"--screenshot"});
  c.search_text = option_value(args, {"--search", "-search", "-s"}).value_or("");
  auto width = option_value(args, {"--width"});
  cl.width = window_width_from(width ? std::optional<std::string_view>(*width) : std::nullopt);
  c.demo = has_option(args, "--demo");
  c.show_target = option_value(args, {"--show"}).value_or("");
  c.language = option_value(args, {"--lang"});
  if (has_option(args, "--dark")) {
    c.theme = ThemeChoice::dark;
  } else if (has_option(args, "--light")) {
    c.theme = ThemeChoice::light;
  } else {
    c.theme = ThemeChoice::not_given;
  }
  return cl;
}

}  // namespace nv
