#pragma once
// The small pieces every page of the Preferences window is built from: a
// gap, a heading, and a checkbox row whose text toggles the box too.
//
// GUI thread, inside a frame.

#include <string_view>

namespace nv {

// Empty space `height` points high.
void prefs_gap(float height = 8.0f);
// A heading: `source` translated, in bold.
void prefs_heading(std::string_view source);
// One checkbox row over `flag` with `source` translated beside the box; a
// click on the box or on the text toggles it once. `id` is unique in the page.
bool checkbox_row_body(const char* id, bool& flag, std::string_view source);

}  // namespace nv
