#pragma once
// The bands of the main window: panels at the top, one at the bottom and the
// central area between them, each a child region of the full width with its
// own fill and inner margins.
//
// A top band is as high as its content was in the previous frame (at least
// its minimum); when the content's height changed, the band asks for one more
// frame, so a change settles within two frames.
//
// GUI thread, inside the main window's frame (after begin_main_window).

#include <functional>

#include "ui/state/app_host.h"
#include "ui/shell/theme.h"

namespace nv {

struct BandMargins {
  float x = 0;  // left and right
  float y = 0;  // top and bottom
};

// The window that holds every band, filling the main viewport.
void begin_main_window(Rgb fill);
void end_main_window();

// A band at the top of what is left.
void top_band(const char* id, Rgb fill, BandMargins margins, float min_height, AppHost& host,
              const std::function<void()>& body);

// A band of exactly `height` at the bottom; the central band takes the space
// between (call central_band first, then bottom_band with the same height).
void central_band(const char* id, Rgb fill, float bottom_height, const std::function<void()>& body);
void bottom_band(const char* id, Rgb fill, BandMargins margins, float height, const std::function<void()>& body);

}  // namespace nv
