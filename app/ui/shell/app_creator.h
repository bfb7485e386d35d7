#pragma once
// The values of the command line that the application object is created with.
// Plain data, copied into the creation callback of the run loop.

#include <cstdint>
#include <optional>
#include <string>

namespace nv {

enum class ThemeChoice : std::uint8_t {
  light = 0,
  dark = 1,
  not_given = 2,
};

struct AppCreator {
  std::string search_text;                     // --search / -search / -s; empty when not given
  std::string show_target;                     // --show; empty when not given
  std::optional<std::string> screenshot_path;  // --screenshot
  std::optional<std::string> language;         // --lang, as given
  bool demo = false;                           // --demo
  ThemeChoice theme = ThemeChoice::not_given;  // --dark wins over --light
};

}  // namespace nv
