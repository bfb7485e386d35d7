#include "ui/widgets/text_buttons.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "ui/text/imgui_fixture.h"

namespace nv {
namespace {

// Whether a tooltip was drawn in the last frame.
bool tooltip_shown() {
  for (ImGuiWindow* w : GImGui->Windows)
    if ((w->Flags & ImGuiWindowFlags_Tooltip) != 0 && w->WasActive) return true;
  return false;
}

// Regression: a disabled "Remove" or "Browse folders..." gave no hint why it
// could not be pressed. A disabled button with a reason shows it on hover;
// an enabled one and a disabled one without a reason show nothing.
TEST(TextButtonIf, ADisabledButtonShowsItsReasonOnHover) {
  struct Case {
    bool enabled;
    std::string_view reason;
    bool tooltip;
  } cases[] = {
      {false, "Select an entry in the list first", true},
      {false, "", false},
      {true, "Select an entry in the list first", false},
  };
  for (const Case& c : cases) {
    testing::ImGuiFixture im;
    ImGui::GetIO().MousePos = ImVec2(14, 14);  // on the button, which starts at the window's padding
    bool clicked = true;
    for (int frame = 0; frame < 3; ++frame)
      im.frame([&] { clicked = text_button_if("remove", "Remove", c.enabled, c.reason).clicked; });
    EXPECT_FALSE(clicked);
    EXPECT_EQ(tooltip_shown(), c.tooltip) << "enabled=" << c.enabled << " reason=" << c.reason;
  }
}

}  // namespace
}  // namespace nv
