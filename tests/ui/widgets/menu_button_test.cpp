/*
 * Drives a small menu bar with a simulated pointer and checks which clicks and moves open, switch,
 * keep or close its menus. MenuDriver redraws the whole bar in each frame and records where the
 * entries landed; tests then aim the pointer at those recorded points, so a target must have been
 * drawn once before it is used. Open menus are counted on ImGui's popup stack. Forced menus,
 * opened without a pointer, serve the tests on closing and on placement.
 */
#include "ui/widgets/menu_button.h"

#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <functional>

#include "ui/i18n/language_scope.h"
#include "ui/text/imgui_fixture.h"

namespace nv {
namespace {

// The index into this list identifies a menu throughout: 0 is File and 1 is View, both for
// bar.title and for the value of begin_open_menu.
constexpr std::string_view kTitles[] = {"File", "View"};

// A bar of two menus driven by a pointer: File holds a check entry, a plain
// entry and the submenu "Sort by" with a plain choice and one that leaves the
// menus open. Every frame records where things were drawn.
class MenuDriver {
 public:
  // The forced index names a menu that is open without a click; without it, menus open only
  // through the pointer.
  explicit MenuDriver(std::optional<std::size_t> forced = std::nullopt, bool force_submenu = false)
      : forced_(forced), force_submenu_(force_submenu) {}

  void frame() {
    im_.frame([&] {
      MenuBar bar(kTitles, forced_);
      // The bar starts mid-window, so menus have room on both sides.
      ImGui::SetCursorPosX(400);
      for (std::size_t i = 0; i < 2; ++i) {
        if (i > 0) ImGui::SameLine();
        MenuResponse t = bar.title(i);
        title[i] = centre(t);
      }
      ImGui::Dummy(ImVec2(10, 300));
      empty = ImVec2(400, 500);
      if (std::optional<std::size_t> open = bar.begin_open_menu()) {
        // While a menu is open its popup is the current window, so this is the menu's rectangle
        // and not the bar's.
        menu_window = ImGui::GetCurrentWindow()->Rect();
        // Only File has entries; View opens empty, which is enough to test switching and
        // placement.
        if (*open == 0) {
          check = centre(menu_toggle_entry(flag, "Dark Mode"));
          MenuResponse e = menu_entry("Exit").add();
          exit = centre(e);
          exits += e.clicked;
          // begin_submenu returns only whether the submenu is open, and when it is, the current
          // window changes. The entry's place is therefore taken from the cursor before the call,
          // and a point 30 right and 8 down lies on the entry.
          const ImVec2 before = ImGui::GetCursorScreenPos();
          const bool sub = begin_submenu("Sort by", force_submenu_);
          sort_by = ImVec2(before.x + 30, before.y + 8);
          if (sub) {
            submenu_window = ImGui::GetCurrentWindow()->Rect();
            MenuResponse size = menu_choice_entry(false, "Size");
            size_entry = centre(size);
            sizes += size.clicked;
            MenuResponse asc = menu_choice_entry(true, "Ascending", /*keep_open=*/true);
            ascending = centre(asc);
            ascendings += asc.clicked;
            // Called only when begin_submenu returned true, and before bar.end_menu, so the
            // windows close from the inside out.
            end_submenu();
          }
        }
        bar.end_menu();
      }
    });
  }
  // Holds the pointer still for several frames, since ImGui decides what is hovered from windows
  // laid out in earlier frames and a popup needs a frame to appear.
  void move(ImVec2 p, int frames = 3) {
    ImGui::GetIO().MousePos = p;
    for (int i = 0; i < frames; ++i) frame();
  }
  // Press and release fall in separate frames, as ImGui detects clicks from changes between
  // frames. The last frame lets popups that were opened or closed settle before the test counts
  // them.
  void click(ImVec2 p) {
    move(p, 2);
    ImGui::GetIO().MouseDown[0] = true;
    frame();
    ImGui::GetIO().MouseDown[0] = false;
    frame();
    frame();
  }
  // One stack entry for each open level: 1 for a menu, 2 with its submenu.
  int open_popups() const { return GImGui->OpenPopupStack.Size; }

  ImVec2 title[2]{}, check{}, exit{}, sort_by{}, size_entry{}, ascending{}, empty{};
  ImRect menu_window, submenu_window;
  bool flag = false;
  int exits = 0, sizes = 0, ascendings = 0;

 private:
  static ImVec2 centre(const MenuResponse& r) { return ImVec2((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2); }
  testing::ImGuiFixture im_;
  std::optional<std::size_t> forced_;
  bool force_submenu_;
};

TEST(MenuButtons, ChecksAndKeptChoicesLeaveTheMenusOpenOtherEntriesCloseTheChain) {
  MenuDriver m;
  // This first frame records the title positions that the click below aims at.
  m.frame();
  EXPECT_EQ(m.open_popups(), 0);
  m.click(m.title[0]);
  ASSERT_EQ(m.open_popups(), 1) << "a click on a title opens its menu";

  m.click(m.check);
  EXPECT_TRUE(m.flag);
  EXPECT_EQ(m.open_popups(), 1) << "a check entry leaves the menu open";

  m.move(m.sort_by, 4);
  ASSERT_EQ(m.open_popups(), 2) << "resting on a submenu's entry opens it";
  m.click(m.ascending);
  EXPECT_EQ(m.ascendings, 1);
  EXPECT_EQ(m.open_popups(), 2) << "Ascending leaves both menus open";
  m.click(m.size_entry);
  EXPECT_EQ(m.sizes, 1);
  EXPECT_EQ(m.open_popups(), 0) << "an entry that acts in a submenu closes its parents too";

  m.click(m.title[0]);
  ASSERT_EQ(m.open_popups(), 1);
  m.click(m.exit);
  EXPECT_EQ(m.exits, 1);
  EXPECT_EQ(m.open_popups(), 0);
}

TEST(MenuButtons, TheOpenMenuFollowsThePointerAlongTheBarAndAClickOnItsTitleClosesIt) {
  MenuDriver m;
  m.frame();
  m.click(m.title[0]);
  ASSERT_EQ(m.open_popups(), 1);
  // The count stays at 1 when View replaces File, so only the popup's id can show that the menu
  // changed.
  const ImGuiID file = GImGui->OpenPopupStack[0].PopupId;
  m.move(m.title[1]);
  ASSERT_EQ(m.open_popups(), 1);
  EXPECT_NE(GImGui->OpenPopupStack[0].PopupId, file) << "View took over from File";
  m.click(m.title[1]);
  EXPECT_EQ(m.open_popups(), 0);
}

TEST(MenuButtons, AForcedMenuCannotBeClosed) {
  MenuDriver m(/*forced=*/0, /*force_submenu=*/true);
  m.frame();
  m.frame();
  EXPECT_EQ(m.open_popups(), 2) << "the menu and its submenu open by themselves";
  // A click outside a popup normally closes it in ImGui; here both levels must survive it.
  m.click(m.empty);
  EXPECT_EQ(m.open_popups(), 2);
}

TEST(MenuButtons, MenusOpenTowardsTheReadingDirectionsEnd) {
  for (UiLanguage language : {UiLanguage::english, UiLanguage::arabic}) {
    testing::LanguageScope scope(language);
    MenuDriver m(/*forced=*/1);  // View: its title stands right of File in English
    for (int i = 0; i < 4; ++i) m.frame();
    // The first driver has drawn all its frames by now; only its recorded positions are read after
    // this line.
    MenuDriver sub(/*forced=*/0, /*force_submenu=*/true);
    for (int i = 0; i < 4; ++i) sub.frame();
    if (language == UiLanguage::english) {
      // The title's recorded point is its centre, so a menu starting at the title's left edge
      // begins left of it. In Arabic the same holds mirrored, with the right edges.
      EXPECT_LT(m.menu_window.Min.x, m.title[1].x) << "from the title's left edge";
      // The 20 points of slack allow the submenu to overlap its parent's edge a little.
      EXPECT_GE(sub.submenu_window.Min.x, sub.menu_window.Max.x - 20) << "opens to the right";
    } else {
      EXPECT_GT(m.menu_window.Max.x, m.title[1].x) << "from the title's right edge";
      EXPECT_LE(sub.submenu_window.Max.x, sub.menu_window.Min.x + 20) << "opens to the left";
    }
  }
}

}  // namespace
}  // namespace nv
