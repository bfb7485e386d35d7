/*
 * Checks how widget texts are laid out in the English and Arabic interfaces: when a text gets its
 * own galley, how wide it may be before it wraps or is cut, and where labels, hover texts and path
 * labels end up. Each test picks a language with LanguageScope, builds an ImGui fixture and calls
 * the widgets inside im.frame, because they read the current window and style. Where a position
 * depends on sizes measured earlier, the same content is drawn for several frames and only the
 * settled result is compared. A laid-out text is inspected through its galley: rows, glyphs and
 * width.
 */
#include "ui/widgets/labels.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>

#include "ui/text/fake_metrics.h"
#include "ui/text/imgui_fixture.h"
#include "ui/i18n/language.h"
#include "ui/i18n/language_scope.h"
#include "ui/widgets/path_label.h"

namespace nv {
namespace {

using testing::LanguageScope;

// Four Arabic letters of two UTF-8 bytes each, so 8 bytes; the byte limit in the long-name test
// counts on that.
const std::string kSalam = "\u0633\u0644\u0627\u0645";

TEST(BidiWidgetText, EnglishInterfaceLaysOutOnlyRightToLeftTexts) {
  LanguageScope lang(UiLanguage::english);
  testing::ImGuiFixture im;
  im.frame([&] {
    // Digits, the colon and brackets do not count as right to left, so a text of Latin words with
    // them stays on ImGui's own path.
    EXPECT_FALSE(bidi_widget_text(make_widget_text("Search: 2024 (all)"), kNoWrap).laid_out());
    EXPECT_TRUE(bidi_widget_text(make_widget_text("Open " + kSalam), kNoWrap).laid_out());
    EXPECT_TRUE(bidi_widget_text(make_widget_text("\u05D0"), kNoWrap).laid_out());  // Hebrew is R too
  });
}

TEST(BidiWidgetText, ArabicInterfaceLaysOutEveryText) {
  LanguageScope lang(UiLanguage::arabic);
  testing::ImGuiFixture im;
  im.frame([&] {
    WidgetText w = bidi_widget_text(make_widget_text("Latin only"), kNoWrap);
    EXPECT_TRUE(w.laid_out());
    // Already laid out: unchanged.
    auto galley = w.galley;
    // The same galley must come back although the wrap width is now 5: a second layout would
    // otherwise break a text that was already placed.
    EXPECT_EQ(layout_widget_text_bidi(w, 5.0f).galley, galley);
  });
}

TEST(BidiWidgetText, SearchBoxTakesDirectionFromTheText) {
  LanguageScope lang(UiLanguage::arabic);
  testing::ImGuiFixture im;
  im.frame([&] {
    WidgetText w = layout_text_galley("abc " + kSalam);
    ASSERT_TRUE(w.laid_out());
    // Starts with a Latin word: left to right even in the Arabic interface.
    EXPECT_EQ(testing::visual_chars(*w.galley), "abc \u0645\u0627\u0644\u0633");
  });
}

// The wrap width comes from the innermost place: unlimited in a bare window and in a plain row,
// the full area width in a scope or a wrapped row. It is checked in two rounds because directional
// areas remember sizes between frames, and the answer must not depend on that memory.
TEST(Labels, WrapWidthFollowsThePlace) {
  LanguageScope lang(UiLanguage::arabic);
  testing::ImGuiFixture im;
  for (int i = 0; i < 2; ++i) {
    im.frame([&] {
      EXPECT_TRUE(std::isinf(label_wrap_width()));  // a bare window: ImGui's rule, no wrap
      // A wrap position of 0 means the right edge of the window's content in ImGui, so the width
      // becomes finite until the pop.
      ImGui::PushTextWrapPos(0.0f);
      EXPECT_FALSE(std::isinf(label_wrap_width()));
      ImGui::PopTextWrapPos();
      directional_row("row", [&](DirectionalArea&) { EXPECT_TRUE(std::isinf(label_wrap_width())); });
      directional_scope("scope", [&](DirectionalArea& a) { EXPECT_EQ(label_wrap_width(), a.width()); });
      directional_wrapped_row("wrapped", [&](DirectionalArea& a) { EXPECT_EQ(label_wrap_width(), a.width()); });
    });
    im.frame([&] {
      // A child only 5 wide leaves the scope less than 10, which brings out the lower limit:
      // labels still wrap at 10, wider than the area itself.
      ImGui::BeginChild("narrow", ImVec2(5, 40));
      directional_scope("tiny", [&](DirectionalArea& a) {
        EXPECT_LT(a.width(), 10.0f);
        EXPECT_EQ(label_wrap_width(), 10.0f);
      });
      ImGui::EndChild();
    });
  }
}

TEST(Labels, HoverTextWidthLeavesRoomInsideTheWindow) {
  struct Case {
    float preferred, display, want;
  } cases[] = {
      {490, 1000, 490},  // room enough: the preferred width
      {490, 420, 398},   // a narrow window: its width less padding and margins
      {490, 5, 10},      // never below 10
  };
  // The last two arguments are taken off on both sides: 420 - 2 * 8 - 2 * 3 = 398, which is below
  // the preferred 490. For a display of 5 the result would be negative, so the floor of 10
  // applies.
  for (const Case& c : cases) EXPECT_EQ(hover_text_width(c.preferred, c.display, 8, 3), c.want) << c.display;
}

TEST(Labels, HoverTextOfALongNameStaysInsideTheWindow) {
  // Regression: the hover text of a 255-byte name ran off the window; a name
  // has no spaces to wrap at.
  std::string arabic_name;
  while (arabic_name.size() + 10 <= 255) arabic_name += kSalam + "_";
  // Three shapes of long name: Latin without a break, Arabic, and a path with one long folder. The
  // Arabic one grows by 9 bytes a turn and stops at 28 turns, 252 bytes, because another turn
  // would pass 255.
  const std::string names[] = {std::string(250, 'w') + ".txt", arabic_name,
                               "/home/user/" + std::string(200, 'p') + "/report.pdf"};
  for (UiLanguage l : {UiLanguage::english, UiLanguage::arabic}) {
    for (float display : {420.0f, 700.0f, 1000.0f}) {
      for (const std::string& name : names) {
        for (bool as_path : {false, true}) {
          LanguageScope lang(l);
          // A new fixture for each combination, so no tooltip size or position carries over from
          // the case before.
          testing::ImGuiFixture im;
          ImGuiIO& io = ImGui::GetIO();
          io.DisplaySize = ImVec2(display, 600);
          io.MousePos = ImVec2(display - 20, 100);  // near the right edge
          // ImGui sizes a tooltip from the content of earlier frames, so its rectangle is only
          // meaningful after a few frames.
          for (int i = 0; i < 4; ++i) {
            im.frame([&] {
              if (as_path) {
                path_tooltip(name, IM_COL32_WHITE);  // what a hovered path label shows
              } else {
                show_hover_text(name);
              }
            });
          }
          // The name ImGui gives its first tooltip window. The assertion below stops the test if
          // nothing was shown, before the pointer is used.
          ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
          ASSERT_NE(tip, nullptr);
          EXPECT_GE(tip->Pos.x, 0.0f) << name << " " << display;
          EXPECT_LE(tip->Pos.x + tip->Size.x, display) << name << " " << display << " path " << as_path;
        }
      }
    }
  }
}

TEST(Labels, ArabicLabelInAScopeSitsAtTheRightEdge) {
  for (UiLanguage l : {UiLanguage::arabic, UiLanguage::english}) {
    LanguageScope lang(l);
    testing::ImGuiFixture im;
    ItemResponse label{}, scope{};
    // The second frame places the label with the width measured in the first; only then does its
    // right edge meet the scope's in Arabic.
    for (int i = 0; i < 2; ++i) {
      im.frame([&] {
        scope = directional_scope("page", [&](DirectionalArea&) { label = bidi_label("Short"); });
      });
    }
    if (l == UiLanguage::arabic) {
      EXPECT_FLOAT_EQ(label.max.x, scope.max.x);
    } else {
      EXPECT_FLOAT_EQ(label.min.x, scope.min.x);
    }
  }
}

TEST(Labels, EmptyTextOnBothPaths) {
  for (UiLanguage l : {UiLanguage::arabic, UiLanguage::english}) {
    LanguageScope lang(l);
    testing::ImGuiFixture im;
    im.frame([&] {
      ItemResponse r = bidi_label("");
      // An empty text takes no width in either language, so it cannot push its neighbours aside.
      EXPECT_EQ(r.max.x - r.min.x, 0.0f);
      EXPECT_TRUE(elided_text(make_widget_text("")).text.empty());
    });
  }
}

TEST(Labels, ElidedTextCutsWithEllipsis) {
  LanguageScope lang(UiLanguage::arabic);
  testing::ImGuiFixture im;
  im.frame([&] {
    ImGui::BeginChild("narrow", ImVec2(60, 40));
    WidgetText w = elided_text(make_widget_text("A rather long status line text"));
    ImGui::EndChild();
    ASSERT_TRUE(w.laid_out());
    EXPECT_TRUE(w.elided());
    EXPECT_LE(w.galley->width, 60.0f);
    // Only the galley is shortened. The text keeps the full string, so callers can still show or
    // copy it whole.
    EXPECT_EQ(w.text, "A rather long status line text");
    std::string shown;
    for (const auto& g : w.galley->rows[0].glyphs) append_utf8(shown, g.draw);
    // The ellipsis is one character but three bytes in UTF-8, hence the last three bytes. They are
    // taken from the drawn glyphs, not from the text.
    EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026");
  });
}

TEST(Labels, ElidedTextInEnglishFitsToo) {
  LanguageScope lang(UiLanguage::english);
  testing::ImGuiFixture im;
  im.frame([&] {
    ImGui::BeginChild("narrow", ImVec2(60, 40));
    WidgetText fits = elided_text(make_widget_text("ok"));
    WidgetText cut = elided_text(make_widget_text("A rather long status line text"));
    ImGui::EndChild();
    // A short English text needs no galley and is left to ImGui; one that must be cut gets a
    // galley even in English.
    EXPECT_FALSE(fits.laid_out());
    EXPECT_TRUE(cut.elided());
  });
}

TEST(Labels, HintColourOnlyOnTheLaidOutPath) {
  // One fixture serves both languages; the inner blocks end one LanguageScope before the next
  // begins.
  testing::ImGuiFixture im;
  {
    LanguageScope lang(UiLanguage::english);
    im.frame([&] {
      WidgetText w = hint_text("Name contains");
      EXPECT_FALSE(w.laid_out());
      EXPECT_EQ(w.format.color, ImGui::GetColorU32(ImGuiCol_Text));
    });
  }
  {
    LanguageScope lang(UiLanguage::arabic);
    im.frame([&] {
      WidgetText w = hint_text("Name contains");
      EXPECT_TRUE(w.laid_out());
      EXPECT_EQ(w.format.color, ImGui::GetColorU32(ImGuiCol_TextDisabled));
    });
  }
}

// Unlike the other texts here, a wrapped one gets a galley in English too, although it holds no
// right-to-left letter.
TEST(Labels, WrappedBidiTextIsAlwaysLaidOut) {
  LanguageScope lang(UiLanguage::english);
  testing::ImGuiFixture im;
  im.frame([&] {
    WidgetText w = wrapped_bidi_text("plain English preview text that is long enough to wrap somewhere "
                                     "in an eight hundred pixel window, or at least it should wrap "
                                     "after a few more words are added here");
    ASSERT_TRUE(w.laid_out());
    EXPECT_GT(w.galley->rows.size(), 1u);
  });
}

TEST(PathLabel, SpoofingNameShowsItsTrueOrder) {
  LanguageScope lang(UiLanguage::arabic);
  testing::ImGuiFixture im;
  im.frame([&] {
    // U+202E forces right-to-left display, under which the name would read as "invoiceexe.jpg".
    // The galley must drop the control character and show the letters in stored order, so the real
    // extension stays last.
    WidgetText w = fitted_path_text("/home/u/invoice\u202Egpj.exe", IM_COL32_WHITE, 1000.0f);
    ASSERT_TRUE(w.laid_out());
    EXPECT_FALSE(w.elided());
    EXPECT_EQ(testing::visual_chars(*w.galley), "/home/u/invoicegpj.exe");
  });
}

TEST(PathLabel, FitsTheAvailableWidth) {
  LanguageScope lang(UiLanguage::arabic);
  testing::ImGuiFixture im;
  im.frame([&] {
    ImGui::BeginChild("cell", ImVec2(80, 40));
    // The path is much wider than the 80-wide child, so the label has to shorten it to stay inside
    // the cell.
    ItemResponse r = path_label("/home/user/\u0635\u0648\u0631/holiday photos/IMG_0001.jpg", IM_COL32_WHITE);
    ImGui::EndChild();
    EXPECT_LE(r.max.x - r.min.x, 80.0f);
  });
}

}  // namespace
}  // namespace nv
