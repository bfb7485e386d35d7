/*
 * Checks directional rows, wrapped rows and scopes with real ImGui buttons, in both reading
 * directions. An area has to place an item before its size is known, so it uses the sizes of the
 * previous frame; when they turn out wrong it asks for one more frame, which the tests read with
 * take_layout_frame_request. Most tests therefore draw the same content at least twice and compare
 * positions from the last frame only. Later tests cover nesting, widgets drawn outside item, rows
 * sharing an id, and content that never settles.
 */
#include "ui/widgets/rows.h"

#include <gtest/gtest.h>

#include "ui/text/imgui_fixture.h"
#include "ui/i18n/language.h"
#include "ui/i18n/language_scope.h"

namespace nv {
namespace {

using testing::LanguageScope;

// Screen rectangles of the first button (a) and the second (b), with the response of the area
// around them and the right edge of the space offered to it.
struct Rects {
  ImVec2 a_min, a_max, b_min, b_max;
  ItemResponse row;
  ImVec2 avail_min;
  float right_edge = 0;
};

// Draws a row of two buttons and reports where they went.
Rects two_buttons(testing::ImGuiFixture& im, FlowKind kind, const char* b_label = "Second") {
  Rects r;
  im.frame([&] {
    // Measured before the area is drawn, because drawing it moves the cursor.
    r.right_edge = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    auto content = [&](DirectionalArea& row) {
      row.item([&] { return ImGui::Button("First"); });
      // ImGui keeps the rectangle of the last item only, so it has to be read before the next
      // button is drawn.
      r.a_min = ImGui::GetItemRectMin();
      r.a_max = ImGui::GetItemRectMax();
      row.item([&] { ImGui::Button(b_label); });
      r.b_min = ImGui::GetItemRectMin();
      r.b_max = ImGui::GetItemRectMax();
    };
    if (kind == FlowKind::kRow) r.row = directional_row("row", content);
    if (kind == FlowKind::kWrappedRow) r.row = directional_wrapped_row("row", content);
    if (kind == FlowKind::kScope) r.row = directional_scope("row", content);
  });
  return r;
}

TEST(DirectionalRow, RightToLeftInArabic) {
  LanguageScope lang(UiLanguage::arabic);
  testing::ImGuiFixture im;
  two_buttons(im, FlowKind::kRow);
  EXPECT_TRUE(take_layout_frame_request());  // the first frame was a guess
  Rects r = two_buttons(im, FlowKind::kRow);
  EXPECT_FALSE(take_layout_frame_request());
  EXPECT_FLOAT_EQ(r.a_max.x, r.right_edge);
  // The second button ends one item spacing left of the first, so the reading order runs from the
  // right edge inwards.
  EXPECT_FLOAT_EQ(r.b_max.x, r.a_min.x - ImGui::GetStyle().ItemSpacing.x);
  EXPECT_FLOAT_EQ(r.a_min.y, r.b_min.y);
}

TEST(DirectionalRow, LeftToRightInEnglish) {
  LanguageScope lang(UiLanguage::english);
  testing::ImGuiFixture im;
  two_buttons(im, FlowKind::kRow);
  Rects r = two_buttons(im, FlowKind::kRow);
  EXPECT_LT(r.a_max.x, r.b_min.x);
  EXPECT_FLOAT_EQ(r.a_min.x, r.row.min.x);
}

TEST(DirectionalRow, OtherLanguageBytesFollowTheSystemLanguage) {
  // 7 reads as automatic, like 0: the direction is the system language's.
  uint8_t saved = ui_language_byte();
  set_ui_language_byte(7);
  testing::ImGuiFixture im;
  two_buttons(im, FlowKind::kRow);
  Rects r = two_buttons(im, FlowKind::kRow);
  bool rtl = system_language_is_arabic();
  // Holds on a machine of either language: the buttons are in reversed order exactly when the
  // system language is Arabic.
  EXPECT_EQ(r.a_min.x > r.b_min.x, rtl);
  set_ui_language_byte(saved);
}

TEST(DirectionalRow, SizeChangeIsFixedInTheNextFrame) {
  LanguageScope lang(UiLanguage::arabic);
  testing::ImGuiFixture im;
  two_buttons(im, FlowKind::kRow, "B");
  EXPECT_TRUE(take_layout_frame_request());
  two_buttons(im, FlowKind::kRow, "B");
  EXPECT_FALSE(take_layout_frame_request());
  // This frame still places the button by the remembered width of "B", so it asks for another. The
  // frame after it uses the new width and is right without asking again.
  two_buttons(im, FlowKind::kRow, "A much longer label");
  EXPECT_TRUE(take_layout_frame_request());
  Rects r = two_buttons(im, FlowKind::kRow, "A much longer label");
  EXPECT_FALSE(take_layout_frame_request());
  EXPECT_FLOAT_EQ(r.b_max.x, r.a_min.x - ImGui::GetStyle().ItemSpacing.x);
}

TEST(DirectionalRow, RowIsAllocatedInItsParent) {
  LanguageScope lang(UiLanguage::arabic);
  testing::ImGuiFixture im;
  float after = 0, row_bottom = 0;
  for (int i = 0; i < 2; ++i) {
    im.frame([&] {
      ItemResponse resp = directional_row("r", [&](DirectionalArea& row) {
        row.item([] { ImGui::Button("x"); });
      });
      row_bottom = resp.max.y;
      // Taken after the row has ended: whatever the parent draws next must start at or below the
      // row's bottom.
      after = ImGui::GetCursorScreenPos().y;
    });
  }
  EXPECT_GE(after, row_bottom);
}

TEST(DirectionalRow, ContentValueIsReturned) {
  LanguageScope lang(UiLanguage::english);
  testing::ImGuiFixture im;
  im.frame([&] {
    // The value passes from the item through the row's content to the value of the response. One
    // frame is enough, since it does not depend on placement.
    auto result = directional_row("r", [&](DirectionalArea& row) { return row.item([] { return 42; }); });
    EXPECT_EQ(result.value, 42);
  });
}

TEST(DirectionalWrappedRow, NextLineStartsAtTheRightEdge) {
  LanguageScope lang(UiLanguage::arabic);
  testing::ImGuiFixture im;
  // Too wide to stand beside "First", so the wrapped row has to move it to a second line.
  std::string wide(120, 'W');
  two_buttons(im, FlowKind::kWrappedRow, wide.c_str());
  Rects r = two_buttons(im, FlowKind::kWrappedRow, wide.c_str());
  // One point of slack is left for rounding between the two lines.
  EXPECT_GT(r.b_min.y, r.a_max.y - 1);
  EXPECT_FLOAT_EQ(r.b_max.x, r.right_edge);
}

TEST(DirectionalScope, StartingEdgeAlignment) {
  for (UiLanguage l : {UiLanguage::english, UiLanguage::arabic}) {
    LanguageScope lang(l);
    testing::ImGuiFixture im;
    two_buttons(im, FlowKind::kScope);
    Rects r = two_buttons(im, FlowKind::kScope);
    if (l == UiLanguage::arabic) {
      EXPECT_FLOAT_EQ(r.a_max.x, r.right_edge);
      // In a scope both buttons keep the same starting edge and stack downwards, where a row would
      // put them side by side.
      EXPECT_FLOAT_EQ(r.b_max.x, r.right_edge);
    } else {
      EXPECT_FLOAT_EQ(r.a_min.x, r.row.min.x);
      EXPECT_FLOAT_EQ(r.b_min.x, r.row.min.x);
    }
    EXPECT_GT(r.b_min.y, r.a_min.y);
  }
}

TEST(DirectionalScope, RowInsideTakesTheWholeWidth) {
  LanguageScope lang(UiLanguage::arabic);
  testing::ImGuiFixture im;
  float right = 0, button_right = 0;
  bool asked = true;
  // The outer scope and the inner row each remember sizes of their own, so they get three frames
  // to settle. Only the request after the last frame is kept in asked.
  for (int i = 0; i < 3; ++i) {
    im.frame([&] {
      right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
      directional_scope("page", [&](DirectionalArea&) {
        directional_row("buttons", [&](DirectionalArea& row) {
          row.item([] { ImGui::Button("OK"); });
          button_right = ImGui::GetItemRectMax().x;
        });
      });
    });
    asked = take_layout_frame_request();
  }
  EXPECT_FLOAT_EQ(button_right, right);
  EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace nv

namespace nv {
namespace {

TEST(DirectionalScope, WidgetsAddedDirectlyAreNotOverlapped) {
  LanguageScope lang(UiLanguage::arabic);
  testing::ImGuiFixture im;
  ImVec2 direct_max{}, item_min{};
  ItemResponse scope{};
  for (int i = 0; i < 2; ++i) {
    im.frame([&] {
      scope = directional_scope("page", [&](DirectionalArea& page) {
        page.item([] { ImGui::Button("first"); });
        // Drawn without page.item, so the scope is not handed this button; the next item must
        // still start below it.
        ImGui::Button("added directly");
        direct_max = ImGui::GetItemRectMax();
        page.item([] { ImGui::Button("second"); });
        item_min = ImGui::GetItemRectMin();
      });
    });
  }
  EXPECT_GE(item_min.y, direct_max.y);
  EXPECT_GE(scope.max.y, ImGui::GetItemRectMax().y - 1);
}

}  // namespace
}  // namespace nv

namespace nv {
namespace {

// Two rows use one id in the same frame with buttons of different widths. If they shared one
// memory, each would be placed with the other's width, would miss the right edge and would keep
// asking for frames.
TEST(DirectionalRow, RowsSharingAnIdKeepTheirOwnSizes) {
  LanguageScope lang(UiLanguage::arabic);
  testing::ImGuiFixture im;
  bool asked = true;
  float short_right = 0, long_right = 0, right = 0;
  for (int i = 0; i < 3; ++i) {
    im.frame([&] {
      right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
      // The second character tells the labels apart below: in "a" it is the terminating zero, so
      // that row fills short_right and the other long_right.
      for (const char* label : {"a", "a much longer button"}) {
        directional_row("same", [&](DirectionalArea& row) {
          row.item([&] { ImGui::Button(label); });
          (label[1] ? long_right : short_right) = ImGui::GetItemRectMax().x;
        });
      }
    });
    asked = take_layout_frame_request();
  }
  EXPECT_FALSE(asked);
  EXPECT_FLOAT_EQ(short_right, right);
  EXPECT_FLOAT_EQ(long_right, right);
}

TEST(DirectionalRow, RestlessContentStopsAskingForFrames) {
  // An item whose width changes every frame: the row asks a few times, then stops.
  LanguageScope lang(UiLanguage::arabic);
  testing::ImGuiFixture im;
  int asked = 0;
  for (int i = 0; i < 20; ++i) {
    im.frame([&] {
      directional_row("restless", [&](DirectionalArea& row) {
        // The label has 1 to 7 letters in turn and falls back to 1 after 7, so no two frames in a
        // row have the same width and the remembered size is wrong each time.
        row.item([&] { ImGui::Button(std::string(static_cast<size_t>(1 + i % 7), 'x').c_str()); });
      });
    });
    // Adds 1 for each frame that asked. At most 4 of the 20 may do so, or content like this would
    // keep the window redrawing without end.
    asked += take_layout_frame_request();
  }
  EXPECT_LE(asked, 4);
}

}  // namespace
}  // namespace nv
