#pragma once
// Reading the command line.
//
// Options are recognised only as whole arguments, anywhere in the list (the
// program's own path included); the first occurrence of an option wins. An
// option that takes a value takes the argument right behind it, whatever it
// looks like; as the last argument it has no value. Unknown arguments are
// ignored. Pure functions.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/shell/app_creator.h"

namespace nv {

inline constexpr float kDefaultWindowWidth = 1000.0f;
inline constexpr float kMinWindowWidth = 420.0f;
inline constexpr float kMaxWindowWidth = 2400.0f;
inline constexpr float kWindowHeight = 640.0f;
inline constexpr float kMinWindowHeight = 240.0f;

enum class StartMode {
  bench_scan,       // --bench-scan: the scan benchmark, no window
  version,          // --version / -V
  machine_version,  // --machine-version
  window,
};

struct CommandLine {
  StartMode mode = StartMode::window;
  float width = kDefaultWindowWidth;  // clamped to 420..2400
  AppCreator creator;
};

// The process arguments as UTF-8 texts (invalid bytes become U+FFFD), the
// program's path first.
std::vector<std::string> collect_arguments(int argc, char** argv);

CommandLine parse_command_line(const std::vector<std::string>& args);

// The window width for the text after --width: a 32-bit float when the whole
// text reads as a finite decimal number, else 1000; then clamped to 420..2400.
float window_width_from(std::optional<std::string_view> text);

}  // namespace nv
