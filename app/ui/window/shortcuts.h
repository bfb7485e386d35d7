#pragma once
// The keyboard shortcuts of the main window's commands, as the menus show
// them beside their entries. The keys behind them are read once per frame by
// the keyboard step (ui/actions/keyboard.h), which gives these same commands; a
// command without a shortcut shows none.
//
// Thread safety: constants and a pure function.

#include <string_view>

#include "core/base/translate.h"
#include "ui/window/commands.h"

namespace nv {

struct Shortcut {
  CommandId command;
  std::string_view text;  // untranslated, as the menu shows it
};

inline constexpr Shortcut kShortcuts[] = {
    {CommandId::open, tr_key("Enter")},
    {CommandId::copy_full_name, tr_key("Ctrl+C")},
    {CommandId::select_all, tr_key("Ctrl+A")},
    {CommandId::refresh, tr_key("F5")},
    {CommandId::advanced_search, tr_key("Ctrl+Shift+F")},
    {CommandId::preferences, tr_key("Ctrl+P")},
};

// The shortcut text of `command`; empty for a command without one.
constexpr std::string_view shortcut_text(CommandId command) {
  for (const Shortcut& s : kShortcuts)
    if (s.command == command) return s.text;
  return {};
}

}  // namespace nv
