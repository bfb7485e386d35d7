/*
 * Draws one frame of the main window by stacking the panels in bands, each filled by a callback.
 * The order of the calls is the order on screen.
 */
#include "ui/panels/panels.h"

#include "ui/panels/panel_band.h"
#include "ui/shell/theme.h"
#include "ui/state/main_app.h"

namespace nv {

namespace {

constexpr float kPanelMinHeight = 20.0f;
constexpr float kStatusHeight = 52.0f;

}  // namespace

void draw_panels(MainApp& app, AppHost& host) {
  const RowPalette palette = row_palette(app_dark_mode(app));
  begin_main_window(palette.window_fill);
  top_band("menu", palette.window_fill, {4, 1}, kPanelMinHeight, host, [&] { menu_panel(app, host); });
  top_band("search", palette.alternate_fill, {4, 4}, kPanelMinHeight, host, [&] { search_panel(app, host); });
  top_band("file_actions", palette.alternate_fill, {6, 4}, kPanelMinHeight, host,
           [&] { file_actions_panel(app, host); });
  // A hidden status bar reserves nothing, so the results reach the window's lower edge. The
  // condition must match the one around bottom_band.
  const float status = app.window.status_bar_visible ? kStatusHeight : 0.0f;
  central_band("results", palette.window_fill, status, [&] { draw_central_area(app, host); });
  if (app.window.status_bar_visible) {
    bottom_band("status", palette.alternate_fill, {8, 4}, kStatusHeight, [&] { status_bar(app, host); });
  }
  end_main_window();
}

}  // namespace nv
