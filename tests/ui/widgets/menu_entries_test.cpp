#include "ui/widgets/menu_entries.h"

#include <gtest/gtest.h>

#include "ui/i18n/language.h"
#include "ui/text/imgui_fixture.h"
#include "ui/widgets/menu_glyphs.h"

namespace nv {
namespace {

TEST(MenuGlyphs, LabelsAreMatchedByteForByte) {
  struct Case {
    std::string_view label, glyph;
  } cases[] = {
      {"Copy to...", "\u25A4"},
      {"Copy to\u2026", kMenuBullet},  // the ellipsis character is not three full stops
      {"File", "\u25A4"},
      {"file", kMenuBullet},  // letter case counts
      {"Help", "?"},          // one byte
      {"Search Guide", "?"},
      {"Exit", "\u00D7"},     // two bytes
      {"Delete selected...", "\u00D7"},
      {"Copy Full Name to Clipboard", "\u25A4"},  // the longest label
      {"Any file named {name}", "\u2261"},        // placeholders as written
      {"Any file named report", kMenuBullet},
      {"Automatic (system language)", "\u25CE"},
      {"", kMenuBullet},
      {"Nothing like a menu label at all, and long", kMenuBullet},
  };
  for (const auto& c : cases) EXPECT_EQ(menu_icon_for_label(c.label), c.glyph) << c.label;
}

TEST(MenuGlyphs, GlyphTheFontLacksBecomesTheBullet) {
  testing::ImGuiFixture im;  // DejaVu with Latin, Arabic and General Punctuation only
  ASSERT_TRUE(im.has_real_font());
  EXPECT_TRUE(font_has_glyph(im.font(), kMenuBullet));
  EXPECT_FALSE(font_has_glyph(im.font(), "\u21B6"));
  EXPECT_EQ(menu_glyph_in_font(im.font(), "Undo"), kMenuBullet);
  EXPECT_EQ(menu_glyph_in_font(im.font(), "Help"), "?");
  EXPECT_EQ(menu_glyph_in_font(im.font(), "Exit"), "\u00D7");
}

TEST(MenuEntryParts, OrderInBothDirections) {
  using P = EntryPart;
  struct Case {
    MenuMark mark;
    bool shortcut, rtl;
    std::vector<P> want;
  } cases[] = {
      {MenuMark::kEmpty, false, false, {P::kMark, P::kGlyph, P::kLabel}},
      {MenuMark::kEmpty, false, true, {P::kLabel, P::kGlyph, P::kMark}},
      {MenuMark::kCheck, false, false, {P::kMark, P::kGlyph, P::kLabel}},
      {MenuMark::kEmpty, true, false, {P::kMark, P::kGlyph, P::kLabel, P::kGap, P::kShortcut}},
      // "Select All" with "Ctrl+A" in Arabic: shortcut, gap, label, glyph, empty mark slot.
      {MenuMark::kEmpty, true, true, {P::kShortcut, P::kGap, P::kLabel, P::kGlyph, P::kMark}},
      {MenuMark::kNone, false, false, {P::kGlyph, P::kLabel}},  // menu-bar titles: no mark slot
      {MenuMark::kNone, false, true, {P::kLabel, P::kGlyph}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(menu_entry_part_order(c.mark, c.shortcut, c.rtl), c.want)
        << static_cast<int>(c.mark) << " shortcut=" << c.shortcut << " rtl=" << c.rtl;
  // A submenu's arrow sits at the far edge, pointing away from the label.
  EXPECT_EQ(menu_entry_part_order(MenuMark::kEmpty, false, false, true),
            (std::vector<P>{P::kMark, P::kGlyph, P::kLabel, P::kGap, P::kArrow}));
  EXPECT_EQ(menu_entry_part_order(MenuMark::kEmpty, false, true, true),
            (std::vector<P>{P::kArrow, P::kGap, P::kLabel, P::kGlyph, P::kMark}));
}

TEST(MenuPlacement, BarMenusDropBelowTheirTitleFromTheStartingEdge) {
  const ImVec2 screen_min(0, 0), screen_max(1000, 640), size(200, 300);
  ImVec2 ltr = menu_popup_position(ImVec2(40, 0), ImVec2(80, 22), size, screen_min, screen_max, false);
  EXPECT_EQ(ltr.x, 40);
  EXPECT_EQ(ltr.y, 22);
  ImVec2 rtl = menu_popup_position(ImVec2(900, 0), ImVec2(960, 22), size, screen_min, screen_max, true);
  EXPECT_EQ(rtl.x, 760);  // its right edge on the title's right edge
  // Kept on screen: the last title of a right-to-left bar near the left edge,
  // a tall menu near the bottom.
  EXPECT_EQ(menu_popup_position(ImVec2(10, 0), ImVec2(60, 22), size, screen_min, screen_max, true).x, 0);
  EXPECT_EQ(menu_popup_position(ImVec2(950, 0), ImVec2(990, 22), size, screen_min, screen_max, false).x, 800);
  EXPECT_EQ(menu_popup_position(ImVec2(0, 500), ImVec2(40, 522), size, screen_min, screen_max, false).y, 340);
}

// A parent menu at [450, 600] on a screen 1000 wide; submenus overlap its
// edge by 4. The "Exclude from index" submenu of a context menu near the
// right edge opened over its parent: a submenu never covers the parent.
TEST(MenuPlacement, SubmenusOpenBesideTheParentTowardsTheReadingDirectionsEnd) {
  const ImVec2 screen_min(0, 0), screen_max(1000, 640);
  struct Case {
    const char* what;
    float parent_left, parent_right, width;
    bool rtl;
    float want_left;  // the submenu's left edge
  } cases[] = {
      {"ltr: to the right", 450, 600, 150, false, 596},
      {"rtl: to the left", 450, 600, 150, true, 304},
      {"rtl, not measured yet: to the left", 450, 600, 0, true, 454},
      {"ltr, no room right: to the left", 450, 600, 420, false, 34},
      {"rtl, no room left: to the right", 100, 250, 300, true, 246},
      {"ltr near the right edge, wide: left of the parent", 700, 950, 500, false, 204},
      {"too wide for either side: the roomier one, on screen", 450, 600, 700, false, 0},
      {"too wide, more room right", 100, 250, 900, true, 100},
  };
  for (const Case& c : cases) {
    SubmenuPlacement p = submenu_placement(c.parent_left, c.parent_right, 4, 100, ImVec2(c.width, 200), screen_min,
                                           screen_max, c.rtl);
    const float left = p.from_right ? p.pos.x - c.width : p.pos.x;
    EXPECT_EQ(left, c.want_left) << c.what;
    const bool covers_parent = left < c.parent_right - 4 && left + c.width > c.parent_left + 4;
    if (c.width <= 500) {
      EXPECT_FALSE(covers_parent) << c.what;
    }
  }
  // Its top stays on screen.
  EXPECT_EQ(submenu_placement(450, 600, 4, 500, ImVec2(150, 200), screen_min, screen_max, true).pos.y, 440);
}

TEST(MenuEntryParts, MarksAndArrowGeometry) {
  MarkShape check = menu_mark_shape(MenuMark::kCheck, true, ImVec2(50, 20));
  EXPECT_EQ(check.kind, MarkShape::Kind::kCheckBox);
  EXPECT_EQ(check.box_min.x, 44);
  EXPECT_EQ(check.box_max.y, 26);
  EXPECT_EQ(check.tick[0].x, 44);  // left edge, centre height
  EXPECT_EQ(check.tick[0].y, 20);
  EXPECT_EQ(check.tick[1].x, 50);  // centre, bottom edge
  EXPECT_EQ(check.tick[1].y, 26);
  EXPECT_EQ(check.tick[2].x, 56);  // right edge, top edge
  EXPECT_EQ(check.tick[2].y, 14);
  EXPECT_EQ(menu_mark_shape(MenuMark::kRadio, false, ImVec2()).kind, MarkShape::Kind::kRadio);
  EXPECT_EQ(menu_mark_shape(MenuMark::kEmpty, true, ImVec2()).kind, MarkShape::Kind::kNothing);
  EXPECT_EQ(menu_mark_shape(MenuMark::kNone, true, ImVec2()).kind, MarkShape::Kind::kNothing);

  // The right-to-left submenu arrow points left: its apex is the leftmost point.
  auto p = rtl_menu_arrow(ImVec2(0, 0), ImVec2(20, 20));
  float half_h = 0.35f * 20 / 2, half_w = 0.55f * 20 / 2;
  EXPECT_FLOAT_EQ(p[2].x, 10 - half_h);
  EXPECT_FLOAT_EQ(p[2].y, 10);
  EXPECT_FLOAT_EQ(p[0].x, 10 + half_h);
  EXPECT_FLOAT_EQ(p[1].x, 10 + half_h);
  EXPECT_FLOAT_EQ(std::abs(p[0].y - p[1].y), 2 * half_w);
}

TEST(MenuEntryParts, RecentSearchWidthHasAFloor) {
  EXPECT_EQ(recent_search_text_width(40, 13), 20);  // cut to 20, not less
  EXPECT_EQ(recent_search_text_width(300, 13), 263);
}

// Runs `body` in a window for two frames with the pointer at `pos`, pressing
// and releasing the primary button in the second.
void click_frames(testing::ImGuiFixture& im, ImVec2 pos, const std::function<void()>& body) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = pos;
  im.frame(body);
  io.MouseDown[0] = true;
  im.frame(body);
  io.MouseDown[0] = false;
  im.frame(body);
}

TEST(MenuEntries, ToggleInvertsItsFlagOnAClick) {
  testing::ImGuiFixture im;
  bool flag = false;
  int changes = 0;
  click_frames(im, ImVec2(40, 12), [&] {
    if (menu_toggle_entry(flag, "Dark Mode").changed) ++changes;
  });
  EXPECT_TRUE(flag);
  EXPECT_EQ(changes, 1);
}

TEST(MenuEntries, DisabledEntryIsHoveredButNotClicked) {
  testing::ImGuiFixture im;
  int clicks = 0, hovered = 0;
  click_frames(im, ImVec2(40, 12), [&] {
    MenuResponse r = menu_entry("Open", "Enter").add(/*enabled=*/false);
    clicks += r.clicked;
    hovered += r.hovered;
  });
  EXPECT_EQ(clicks, 0);
  EXPECT_GT(hovered, 0);
}

TEST(MenuEntries, ForcedDropDownIsOpenForTheScreenshot) {
  testing::ImGuiFixture im;
  set_screenshot_menu("language");
  EXPECT_TRUE(is_screenshot_menu("language"));
  EXPECT_FALSE(is_screenshot_menu("languag"));
  EXPECT_FALSE(is_screenshot_menu("filter"));
  bool opened = false;
  for (int i = 0; i < 2; ++i) {
    im.frame([&] {
      if (drop_down_for_id("language", "English")) {
        opened = true;
        ImGui::EndCombo();
      }
      if (drop_down_for_id("filter", "All files")) ImGui::EndCombo();
    });
  }
  set_screenshot_menu("");
  EXPECT_FALSE(is_screenshot_menu(""));
  EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace nv
