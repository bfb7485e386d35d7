#pragma once
// The logo the splash overlay paints: the application icon over the product
// name, fading with the splash.
//
// GUI thread, inside a frame.

#include <imgui.h>

#include "kit/splash/splash_screen.h"

namespace nv {

// Paints into `draw` for the rectangle [min, max] at `opacity` (0..1): the icon
// texture (when there is one) as a 132 x 132 square centred 80 points above the
// rectangle's centre, tinted white at that opacity, and "Nelvo Find" in the
// 30 px title font centred 15 points below the centre, grey 235 on a dark theme
// and 25 on a light one. Returns the rectangle of the painted name.
kit::SplashRect splash_logo_painter(ImDrawList* draw, ImTextureID icon, ImVec2 min, ImVec2 max, float opacity);

// The painter given to the splash: splash_logo_painter over `icon` for the
// splash window's rectangle and opacity.
kit::SplashLogoPainter splash_logo_callback(ImTextureID icon);

}  // namespace nv
