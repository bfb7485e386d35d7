/*
 * Draws a stand-alone main window frame: background bands with the logo, version and tagline, then
 * the sample that --show asked for, and last the screenshot step. The constructor sets language,
 * theme, fonts and icon before it makes the samples, because their texts and logo use them. Each
 * sample lives in an optional that update() empties once it is finished, so it is not shown again.
 * The second native window is opened by the first frame that wants it and released when it is
 * closed or in on_exit().
 */
#include "ui/shell/empty_frame_app.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include <imgui.h>

#include "core/base/version.h"
#include "ui/shell/app_icon.h"
#include "ui/shell/fonts.h"
#include "ui/shell/splash_logo.h"
#include "ui/shell/theme.h"
#include "ui/text/bidi_widget_text.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/labels_sample.h"
#include "ui/i18n/language.h"
#include "ui/i18n/tr.h"

namespace nv {

EmptyFrameApp::EmptyFrameApp(const AppCreator& creator, CreationContext& creation) : creator_(creator) {
  // Until settings are read, the language setting is its default, "auto".
  set_ui_language(ui_language_from_text(creator_.language.value_or("auto")));
  // Any choice but dark, not_given included, draws the light theme.
  dark_ = creator_.theme == ThemeChoice::dark;
  load_ui_fonts(creation.context, dark_);
  ImGui::GetIO().MouseDoubleClickTime = 0.5f;
  // When the icon does not decode, icon_texture_ stays empty; the splash sample then gets no logo
  // and the frame's painter gets a null texture.
  if (auto icon = load_app_icon()) icon_texture_ = Texture::create(*icon, /*linear_filter=*/true);
  if (creator_.screenshot_path) screenshot_.emplace(*creator_.screenshot_path);
  second_window_wanted_ = creator_.show_target == "native-window";
  make_kit_samples();
}

void EmptyFrameApp::make_kit_samples() {
  const std::string& show = creator_.show_target;
  if (show == "splash") {
    // A clock that stands still keeps the card at full opacity for the screenshot.
    const auto frozen = kit::SplashClock::now();
    sample_splash_.emplace(kit::SplashConfig{std::string(kDisplayName), std::string(kVersionText), "Beta",
                                             std::string(tr("Search file and folder names on your drives.")), ""},
                           nullptr, [frozen] { return frozen; });
    // The painter is given only the texture's id, so icon_texture_ must outlive the splash. Its
    // earlier declaration in the class ensures that, since members are destroyed in reverse order.
    if (icon_texture_) sample_splash_->with_logo(std::make_shared<kit::SplashLogoPainter>(splash_logo_callback(icon_texture_->id())), kit::kSplashHostLogo);
  }
  static const std::pair<const char*, kit::MessageIcon> icons[] = {
      {"message-information", kit::MessageIcon::Information}, {"message-warning", kit::MessageIcon::Warning},
      {"message-error", kit::MessageIcon::Error},             {"message-question", kit::MessageIcon::Question},
      {"message-success", kit::MessageIcon::Success},         {"message-app-badge", kit::MessageIcon::AppBadge}};
  // The words differ, so at most one box is made; any other --show value makes none.
  for (const auto& [word, icon] : icons) {
    if (show != word) continue;
    const std::string path = isolate_ltr("/home");
    sample_box_.emplace(icon, tr("Exclude source root?"),
                        tr_format("Excluding {path} hides an entire source. Continue?", {{"path", path}}),
                        std::vector<kit::MessageButton>{{std::string(tr("OK")), kit::ButtonKind::Accept},
                                                        {std::string(tr("Cancel")), kit::ButtonKind::Cancel}});
    sample_box_->default_button = 1;
    sample_box_->left_to_right = !ui_is_right_to_left();
  }
}

void EmptyFrameApp::update(GuiFrame& frame) {
  std::string title = creator_.search_text.empty() ? std::string(kDisplayName)
                                                   : creator_.search_text + " - " + kDisplayName;
  // The title is sent only when it differs from the last one sent, not on every frame. With
  // `--search foo` it is "foo - " followed by the display name.
  if (title != sent_title_) {
    frame.set_title(title);
    sent_title_ = title;
  }
  draw_frame_bands();
  if (creator_.show_target == "text-sample") {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    draw_text_layer_sample(ImVec2(vp->WorkPos.x + 20, vp->WorkPos.y + 90),
                           ImVec2(vp->WorkPos.x + vp->WorkSize.x - 20, vp->WorkPos.y + vp->WorkSize.y - 60));
  }
  if (second_window_wanted_) draw_second_window();
  // The box is shown once per frame until a button is chosen, then destroyed in that same frame;
  // the choice itself is not used.
  if (sample_box_ && sample_box_->show().chosen()) sample_box_.reset();
  if (sample_splash_ && !sample_splash_->show()) sample_splash_.reset();
  // Runs last, after the frame's other drawing calls.
  if (screenshot_) screenshot_->on_frame(frame);
}

// Does nothing when no second window was opened or it is already closed.
void EmptyFrameApp::on_exit() { second_window_.reset(); }

void EmptyFrameApp::draw_frame_bands() {
  const RowPalette palette = row_palette(dark_);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, palette.window_fill.vec4());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  // ImGui reads the background colour and the padding in Begin, so both are pushed before it and
  // popped right after it. The window itself stays open until ImGui::End() at the bottom of this
  // method, which every path must reach.
  begin_fill_window("##main-frame");
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();

  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  const float line = ImGui::GetTextLineHeightWithSpacing();
  const ImU32 border = theme_colors(dark_).inactive_border.u32(90);
  // Top: the menu row, then the search row and the file-actions row on the
  // alternate fill; bottom: the 52 px status panel.
  float y = origin.y + line + 4.0f;
  // With a line height of 20 the menu row ends at 24, both rows are 34 high, and the results area
  // starts at 92 from the top.
  const float search_h = line + 14.0f, actions_h = line + 14.0f;
  draw->AddLine(ImVec2(origin.x, y), ImVec2(origin.x + size.x, y), border);
  draw->AddRectFilled(ImVec2(origin.x, y), ImVec2(origin.x + size.x, y + search_h + actions_h),
                      palette.alternate_fill.u32());
  draw->AddLine(ImVec2(origin.x, y + search_h), ImVec2(origin.x + size.x, y + search_h), border);
  y += search_h + actions_h;
  draw->AddLine(ImVec2(origin.x, y), ImVec2(origin.x + size.x, y), border);
  const float status_top = origin.y + size.y - 52.0f;
  draw->AddRectFilled(ImVec2(origin.x, status_top), ImVec2(origin.x + size.x, origin.y + size.y),
                      palette.alternate_fill.u32());
  draw->AddLine(ImVec2(origin.x, status_top), ImVec2(origin.x + size.x, status_top), border);

  // The logo in the middle of the results area, and the version under it.
  const ImVec2 area_min(origin.x, y), area_max(origin.x + size.x, status_top);
  splash_logo_painter(draw, icon_texture_ ? icon_texture_->id() : nullptr, area_min, area_max, 1.0f);
  const std::string version = std::string(kVersionText);
  const ImVec2 vs = ImGui::CalcTextSize(version.c_str());
  // The centre is that of the results area, not of the window: from 92 to 588 in a window 640
  // high, cy is 340 and the version starts at 385.
  const float cx = (area_min.x + area_max.x) * 0.5f, cy = (area_min.y + area_max.y) * 0.5f;
  // Rounding puts the text on whole pixels, which keeps the glyphs sharp.
  draw->AddText(ImVec2(std::round(cx - vs.x * 0.5f), std::round(cy + 45.0f)), palette.secondary_text.u32(),
                version.c_str());
  // The tagline, in the interface's language and reading order.
  const WidgetText tagline = bidi_widget_text(
      make_widget_text(std::string(tr("Search file and folder names on your drives.")), TextStyle::kBody),
      std::numeric_limits<float>::infinity());
  const ImVec2 ts = tagline.size();
  // Centred by its own width, 8 px below the version's text box.
  tagline.draw(draw, ImVec2(std::round(cx - ts.x * 0.5f), std::round(cy + 45.0f + vs.y + 8.0f)));
  ImGui::End();
}

void EmptyFrameApp::draw_second_window() {
  if (!second_window_) {
    auto opened = NativeWindow::open({.title = std::string(kDisplayName), .width = 480, .height = 320});
    if (!opened) {
      std::fprintf(stderr, "Could not open a second window: %s\n", opened.error().c_str());
      // Without this the opening would be tried, and the message printed, again on every frame.
      second_window_wanted_ = false;
      return;
    }
    second_window_ = std::move(*opened);
  }
  second_window_->frame([] {
    ImGui::TextUnformatted(kDisplayName);
    ImGui::TextUnformatted(kVersionText);
    ImGui::Separator();
    ImGui::TextUnformatted("Latin Ä é ß · Ελληνικά · Кириллица");
    bidi_label(tr("Search file and folder names on your drives."));
  });
  // Checked after frame() has returned, so the window is not destroyed while its own contents are
  // being drawn. Clearing the wanted flag as well stops the next update() from opening it again.
  if (second_window_->close_requested()) {
    second_window_.reset();
    second_window_wanted_ = false;
  }
}

std::unique_ptr<GuiApp> create_empty_frame_app(const AppCreator& creator, CreationContext& creation) {
  return std::make_unique<EmptyFrameApp>(creator, creation);
}

}  // namespace nv
