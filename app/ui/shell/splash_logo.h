#pragma once
// The logo the splash overlay paints: the application icon over the product
// name, fading with the splash.
//
// GUI thread, inside a frame.

#include <functional>

#include <imgui.h>

namespace nv {

// Paints into `draw` for the rectangle [min, max] at `opacity` (0..1): the icon
// texture as a 132 x 132 square centred 80 points above the rectangle's centre,
// tinted white at that opacity, and "Nelvo Find" in the 30 px title font centred
// 15 points below the centre, grey 235 on a dark theme and 25 on a light one.
void splash_logo_painter(ImDrawList* draw, ImTextureID icon, ImVec2 min, ImVec2 max, float opacity);

// What the splash is given: a painter bound to the icon texture.
using SplashLogoPainter = std::function<void(ImDrawList* draw, ImVec2 min, ImVec2 max, float opacity)>;
SplashLogoPainter splash_logo_callback(ImTextureID icon);

}  // namespace nv
