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

TEST(NoticeRows, ButtonsStayInsideTheWindow) {
  // Regression: at the default width of 1000 the default-exclusions banner
  // ran past the window on one line: "Exclusions" was cut and the dismiss
  // button could not be reached. The banner wraps; the message and undo rows
  // cut their text so that their button stays (a long excluded path pushed
  // Undo off the window).
  const std::string long_path = "/home/user/" + std::string(300, 'p') + "/node_modules";
  enum class Row { banner, message, undo };
  for (Row which : {Row::banner, Row::message, Row::undo}) {
    for (UiLanguage l : {UiLanguage::english, UiLanguage::arabic}) {
      for (float width : {420.0f, 700.0f, 1000.0f}) {
        testing::LanguageScope lang(l);
        testing::ImGuiFixture im;
        ImGui::GetIO().DisplaySize = ImVec2(1200, 600);
        ImGui::GetStyle().ItemSpacing.x = kItemSpacingX;
        test::FakeHost host;
        MainApp app;
        app.window.dismissable_message = "Could not read " + long_path;
        app.window.undo_offer = UndoOffer{Settings{}, Settings{}, long_path, std::nullopt, Instant::max()};
        ImRect offered, used;
        for (int i = 0; i < 3; ++i) {
          im.frame([&] {
            ImGui::BeginChild("panel", ImVec2(width, 300));
            const ImVec2 at = ImGui::GetCursorScreenPos();
            offered = ImRect(at, ImVec2(at.x + ImGui::GetContentRegionAvail().x, at.y + 300));
            if (which == Row::banner) default_exclusions_notice(app, host);
            if (which == Row::message) message_row(app.window);
            if (which == Row::undo) excluded_notice_undo(app, host);
            used = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            ImGui::EndChild();
          });
        }
        std::string what = std::to_string(static_cast<int>(which)) + (l == UiLanguage::arabic ? " Arabic " : " English ") +
                           std::to_string(static_cast<int>(width));
        EXPECT_GE(used.Min.x, offered.Min.x) << what;
        EXPECT_LE(used.Max.x, offered.Max.x) << what;
        if (which == Row::banner && width <= 700.0f) {
          EXPECT_GT(used.GetHeight(), 2.0f * ImGui::GetFrameHeight()) << what << ": it wraps";
        }
      }
    }
  }
}

}  // namespace
}  // namespace nv
