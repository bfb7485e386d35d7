#pragma once
// The keyboard shortcuts of the main window's commands, as the menus show
// them beside their entries. The keys behind them are read once per frame by
// the keyboard step (ui/actions/keyboard.h), which gives these same commands; a
// command without a shortcut shows none.
//
// Thread safety: constants and a pure function.

#include <string_view>

#include "ui/window/commands.h"

namespace nv {

struct Shortcut {
  CommandId command;
  std::string_view text;  // untranslated, as the menu shows it
};

inline constexpr Shortcut kShortcuts[] = {
    {CommandId::open, "Enter"},
    {CommandId::copy_full_name, "Ctrl+C"},
    {CommandId::select_all, "Ctrl+A"},
    {CommandId::refresh, "F5"},
    {CommandId::advanced_search, "Ctrl+Shift+F"},
    {CommandId::preferences, "Ctrl+P"},
};

// The shortcut text of `command`; empty for a command without one.
constexpr std::string_view shortcut_text(CommandId command) {
  for (const Shortcut& s : kShortcuts)
    if (s.command == command) return s.text;
  return {};
}

}  // namespace nv
