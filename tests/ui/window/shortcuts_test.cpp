#include "ui/window/shortcuts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ui/window/menu_items.h"

namespace nv {
namespace {

// Every key the window reads shows beside the one menu entry that gives the
// same command, and no other entry shows a shortcut.
TEST(Shortcuts, MenusShowTheKeysThatGiveTheirCommands) {
  std::map<std::string, std::string> shown;  // label -> shortcut
  for (MenuId menu : {MenuId::file, MenuId::edit, MenuId::view, MenuId::search, MenuId::bookmarks, MenuId::tools,
                      MenuId::help, MenuId::sort_by}) {
    for (const MenuItem& item : menu_items(menu)) {
      if (item.kind != MenuItem::Kind::entry) continue;
      EXPECT_EQ(item.shortcut, shortcut_text(item.command.id)) << item.label;
      if (!item.shortcut.empty()) shown[std::string(item.label)] = std::string(item.shortcut);
    }
  }
  const std::map<std::string, std::string> want = {
      {"Open", "Enter"},   {"Copy Full Name to Clipboard", "Ctrl+C"}, {"Select All", "Ctrl+A"},
      {"Refresh", "F5"},   {"Advanced Search...", "Ctrl+Shift+F"},    {"Preferences...", "Ctrl+P"},
  };
  EXPECT_EQ(shown, want);
  EXPECT_TRUE(shortcut_text(CommandId::copy_path).empty());
}

}  // namespace
}  // namespace nv
