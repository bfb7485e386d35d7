// The notice rows under the toolbar drawn in a headless toolkit context at
// the window widths users meet: every control stays inside the width offered.
#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "ui/i18n/language_scope.h"
#include "ui/panels/indexing_controls.h"
#include "ui/shell/theme.h"
#include "ui/state/fake_host.h"
#include "ui/state/main_app.h"
#include "ui/text/imgui_fixture.h"

namespace nv {
namespace {

TEST(NoticeRows, BannerWrapsSoItsButtonsStayInsideTheWindow) {
  // Regression: at the default width of 1000 the default-exclusions banner
  // ran past the window on one line: "Exclusions" was cut and the dismiss
  // button could not be reached.
  for (UiLanguage l : {UiLanguage::english, UiLanguage::arabic}) {
    for (float width : {420.0f, 700.0f, 1000.0f}) {
      testing::LanguageScope lang(l);
      testing::ImGuiFixture im;
      ImGui::GetIO().DisplaySize = ImVec2(1200, 600);
      ImGui::GetStyle().ItemSpacing.x = kItemSpacingX;
      test::FakeHost host;
      MainApp app;
      app.window.preset_banner = true;
      ImRect offered, used;
      for (int i = 0; i < 3; ++i) {
        im.frame([&] {
          ImGui::BeginChild("panel", ImVec2(width, 300));
          const ImVec2 at = ImGui::GetCursorScreenPos();
          offered = ImRect(at, ImVec2(at.x + ImGui::GetContentRegionAvail().x, at.y + 300));
          default_exclusions_notice(app, host);
          used = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
          ImGui::EndChild();
        });
      }
      const char* lang_name = l == UiLanguage::arabic ? "Arabic" : "English";
      EXPECT_GE(used.Min.x, offered.Min.x) << lang_name << " " << width;
      EXPECT_LE(used.Max.x, offered.Max.x) << lang_name << " " << width;
      if (width <= 700.0f) {
        EXPECT_GT(used.GetHeight(), 2.0f * ImGui::GetFrameHeight()) << lang_name << " " << width << ": it wraps";
      }
    }
  }
}

}  // namespace
}  // namespace nv
