/*
 * Paints the icon and the name below it at positions measured from the centre of the given
 * rectangle, and returns where the name landed. The callback form only keeps the icon's id and
 * takes the rest from each request.
 */
#include "ui/shell/splash_logo.h"

#include <algorithm>
#include <cmath>

#include "ui/shell/fonts.h"
#include "ui/shell/theme.h"

namespace nv {
namespace {

// Rounds to the nearest integer, halves away from zero: 0.5 * 235 = 117.5 gives 118.
int channel(float opacity, float scale) {
  return std::clamp(static_cast<int>(std::lround(opacity * scale)), 0, 255);
}

}  // namespace

kit::SplashRect splash_logo_painter(ImDrawList* draw, ImTextureID icon, ImVec2 min, ImVec2 max, float opacity) {
  const float a = std::clamp(opacity, 0.0f, 1.0f);
  const float cx = (min.x + max.x) * 0.5f;
  const float cy = (min.y + max.y) * 0.5f;
  const float half = 66.0f;
  // The painter's colours are premultiplied (white at opacity a is a, a, a, a);
  // ImGui blends straight alpha, so each is drawn as its straight equivalent.
  const int tint = channel(a, 255.0f);
  if (icon != nullptr && tint > 0) {
    draw->AddImage(icon, ImVec2(cx - half, cy - 80.0f - half), ImVec2(cx + half, cy - 80.0f + half),
                   ImVec2(0, 0), ImVec2(1, 1), IM_COL32(255, 255, 255, tint));
  }
  ImFont* font = ui_fonts().title ? ui_fonts().title : ImGui::GetFont();
  const char* title = "Nelvo Find";
  const ImVec2 size = font->CalcTextSizeA(kTitleFontSize, FLT_MAX, 0.0f, title);
  const int grey = channel(a, ui_theme_is_dark() ? 235.0f : 25.0f);
  // Undoes the premultiplication. On a dark theme at opacity 0.5, grey is 118 and tint 128, so g =
  // 118 * 255 / 128 = 235; a tint of 0 must not reach the division.
  const int g = tint > 0 ? std::min(255, grey * 255 / tint) : 0;
  const ImVec2 at(std::round(cx - size.x * 0.5f), std::round(cy + 15.0f - size.y * 0.5f));
  if (tint > 0) draw->AddText(font, kTitleFontSize, at, IM_COL32(g, g, g, tint), title);
  return kit::SplashRect{at, ImVec2(at.x + size.x, at.y + size.y)};
}

kit::SplashLogoPainter splash_logo_callback(ImTextureID icon) {
  return [icon](const kit::SplashLogoRequest& request) {
    return splash_logo_painter(request.painter, icon, request.window_min, request.window_max, request.opacity);
  };
}

}  // namespace nv
