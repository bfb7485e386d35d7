/*
 * Paints the splash card over the main viewport and feeds clicks and key presses back into its
 * timing. Each show first asks the timing for an opacity, and that one value fades every colour of
 * the card. The title is painted first, by the built-in mark or the host's painter, because its
 * rectangle decides where the pill, tagline and version go. Input is noted last, so a dismissal
 * shows its effect from the next frame on.
 */
#include "kit/splash/splash_screen.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "kit/dialogs/bidi_paint.h"
#include "kit/input/frame_input.h"

namespace nv::kit {

namespace {

constexpr const char* kFamilyName = "Nelvo Desktop";
// Lines are measured against this width when laid out, and no text can reach it.
constexpr float kNoWrap = std::numeric_limits<float>::infinity();

// One line of text in the kit's direction rules, so that an Arabic tagline is
// joined and reads right to left like every other kit text.
BidiTextLayout single_line(std::string_view text, float size) {
  return layout_bidi_text(text, holds_right_to_left(text), font_for_size(size, text), size, kNoWrap);
}

SplashRect paint_centred(ImDrawList* painter, std::string_view text, float size, ImVec2 centre, ImU32 colour) {
  const BidiTextLayout line = single_line(text, size);
  const ImVec2 min{centre.x - line.width * 0.5f, centre.y - line.height * 0.5f};
  paint_bidi_text(line, painter, min.x, min.y, min.x + line.width, TextAlign::left, colour);
  return {min, {min.x + line.width, min.y + line.height}};
}

}  // namespace

ImU32 splash_colour(int r, int g, int b, float a) {
  // For a = 0.5 this gives 127.5 + 0.5 = 128; for a = 1 the sum 255.5 is clamped to 255.
  const float alpha = std::clamp(255.0f * std::clamp(a, 0.0f, 1.0f) + 0.5f, 0.0f, 255.0f);
  return IM_COL32(r, g, b, static_cast<int>(alpha));
}

// Both themes share the accent and the colour on it; only the background and the two text colours
// differ.
SplashColours splash_colours(bool dark, float a) {
  if (dark)
    return {splash_colour(16, 20, 24, a), splash_colour(235, 235, 235, a), splash_colour(150, 150, 150, a),
            splash_colour(8, 145, 178, a), splash_colour(255, 255, 255, a)};
  return {splash_colour(244, 247, 249, a), splash_colour(25, 25, 25, a), splash_colour(95, 95, 95, a),
          splash_colour(8, 145, 178, a), splash_colour(255, 255, 255, a)};
}

bool style_is_dark(const ImGuiStyle& style) {
  const ImVec4 bg = style.Colors[ImGuiCol_WindowBg];
  // Weighted brightness in which green counts most and blue least; the background's own alpha
  // plays no part. A result of exactly 0.5 counts as light.
  return 0.2126f * bg.x + 0.7152f * bg.y + 0.0722f * bg.z < 0.5f;
}

// The box is 96 units square and its centre sits 70 above the window's. A window from (0, 0) to
// (1280, 720) gives (592, 242) to (688, 338).
SplashRect splash_mark_box(ImVec2 window_min, ImVec2 window_max) {
  const float cx = (window_min.x + window_max.x) * 0.5f;
  const float cy = (window_min.y + window_max.y) * 0.5f - 70.0f;
  return {{cx - 48.0f, cy - 48.0f}, {cx + 48.0f, cy + 48.0f}};
}

// The mark and the built-in title centre depend on the window alone, so a caller can ask for them
// before a title exists. The tagline and version follow the title's vertical middle, while the
// family name and footer keep a fixed distance from the window's bottom edge.
SplashCardPlan plan_splash_card(ImVec2 window_min, ImVec2 window_max, SplashRect title,
                                std::optional<ImVec2> stage_label_size) {
  SplashCardPlan plan;
  const float cx = (window_min.x + window_max.x) * 0.5f;
  plan.mark = splash_mark_box(window_min, window_max);
  plan.builtin_title_centre = {cx, plan.mark.max.y + 34.0f};
  const float ty = (title.min.y + title.max.y) * 0.5f;
  if (stage_label_size) {
    const ImVec2 min{title.max.x + 10.0f, ty - 11.0f};
    // The label gets 8 units of room left and right and 4 above and below. A 40 by 14 label makes
    // a 56 by 22 pill, which is then centred on the title's middle.
    plan.pill = SplashRect{min, {min.x + stage_label_size->x + 16.0f, min.y + stage_label_size->y + 8.0f}};
    plan.pill_label_pos = {min.x + 8.0f, min.y + 4.0f};
  }
  plan.tagline_centre = {cx, ty + 32.0f};
  plan.version_centre = {cx, ty + 56.0f};
  plan.family_centre = {cx, window_max.y - 46.0f};
  plan.footer_centre = {cx, window_max.y - 26.0f};
  return plan;
}

SplashScreen::SplashScreen(SplashConfig config)
    : SplashScreen(std::move(config), std::getenv("NV_NO_SPLASH"), [] { return SplashClock::now(); }) {}

SplashScreen::SplashScreen(SplashConfig config, const char* no_splash_value, Clock clock)
    : config_(std::move(config)), clock_(std::move(clock)) {
  // A splash switched off begins as done, so its first frame already yields no opacity and nothing
  // is painted.
  timing_.done = splash_switched_off(no_splash_value);
}

SplashScreen& SplashScreen::with_logo(std::shared_ptr<SplashLogoPainter> painter, std::uint8_t kind) {
  logo_ = std::move(painter);
  logo_kind_ = kind;
  return *this;
}

std::optional<float> SplashScreen::begin_frame() { return timing_.frame_opacity(clock_()); }

void SplashScreen::note_input() { timing_.note_input(clock_()); }

bool SplashScreen::show() {
  const std::optional<float> opacity = begin_frame();
  // Returns before any window is begun or style pushed, so there is nothing to undo.
  if (!opacity) return false;
  const float a = *opacity;

  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const ImVec2 wmin = viewport->Pos;
  const ImVec2 wmax{viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y};
  ImGui::SetNextWindowPos(wmin);
  ImGui::SetNextWindowSize(viewport->Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                      ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoFocusOnAppearing;
  ImGui::Begin("nelvo_splash", nullptr, kFlags);
  // Begin has already used the three values, so they are popped here to keep them from reaching
  // anything drawn later; the count must match the pushes above.
  ImGui::PopStyleVar(3);
  // Above the panels and every ordinary window, whatever was focused.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());

  // With no window padding the button covers the whole card, so a click anywhere on it dismisses.
  // It reports the click when the mouse button is released.
  const bool clicked = ImGui::InvisibleButton("card", viewport->Size);
  ImDrawList* painter = ImGui::GetWindowDrawList();
  const SplashColours colours = splash_colours(style_is_dark(ImGui::GetStyle()), a);
  painter->AddRectFilled(wmin, wmax, colours.background);

  SplashRect title;
  // The built-in mark also stands in when the shared pointer is null or the function it points to
  // is empty, whatever the logo kind says.
  if (logo_kind_ == kSplashBuiltInMark || !logo_ || !*logo_) {
    const SplashRect box = splash_mark_box(wmin, wmax);
    painter->AddRectFilled(box.min, box.max, colours.accent, 22.0f);
    paint_centred(painter, "Nv", 46.0f, {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f},
                  colours.on_accent);
    // An empty title is enough here, because builtin_title_centre does not depend on it.
    title = paint_centred(painter, config_.product_name, 34.0f,
                          plan_splash_card(wmin, wmax, {}, std::nullopt).builtin_title_centre, colours.primary);
  } else {
    SplashLogoRequest request;
    request.painter = painter;
    request.texts = &config_;
    request.window_min = wmin;
    request.window_max = wmax;
    request.seconds_shown = timing_.seconds_shown(clock_());
    request.fade_delay = std::chrono::duration<double>(kSplashFadeDelay).count();
    request.opacity = a;
    request.logo_kind = logo_kind_;
    title = (*logo_)(request);
  }

  std::optional<BidiTextLayout> stage;
  if (!config_.stage_label.empty()) stage = single_line(config_.stage_label, 13.0f);
  // The label is measured before planning because the pill is sized from it. A pill is planned
  // exactly when stage holds a layout, which the dereference below relies on.
  const SplashCardPlan plan = plan_splash_card(
      wmin, wmax, title, stage ? std::optional<ImVec2>(ImVec2(stage->width, stage->height)) : std::nullopt);
  if (plan.pill) {
    painter->AddRectFilled(plan.pill->min, plan.pill->max, colours.accent, 11.0f);
    paint_bidi_text(*stage, painter, plan.pill_label_pos.x, plan.pill_label_pos.y,
                    plan.pill_label_pos.x + stage->width, TextAlign::left, colours.on_accent);
  }
  paint_centred(painter, config_.tagline, 16.0f, plan.tagline_centre, colours.secondary);
  paint_centred(painter, "Version " + config_.version, 13.0f, plan.version_centre, colours.secondary);
  paint_centred(painter, kFamilyName, 14.0f, plan.family_centre, colours.primary);
  if (!config_.footer.empty()) paint_centred(painter, config_.footer, 12.0f, plan.footer_centre, colours.secondary);
  ImGui::End();

  // any_press also counts presses another reader has taken, and the splash takes none itself.
  if (clicked || frame_input().any_press()) note_input();
  // Not reached once the fade has ended, so the requests stop together with the card.
  if (request_frame_) request_frame_();
  return true;
}

}  // namespace nv::kit
