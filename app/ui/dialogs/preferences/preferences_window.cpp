/*
 * Draws the Preferences window for one frame and returns what the user asked of it. The body runs
 * top to bottom: the tab strip sets the page number, the chosen page edits the state inside a
 * scroll area, and the buttons below yield the result. Applying and closing are left to the
 * caller. Labels on tabs and buttons are measured first and painted over controls without visible
 * text, so they pass through the bidirectional text layer. Controls report their rectangles
 * through an optional callback.
 */
#include "ui/dialogs/preferences/preferences_window.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "core/base/translate.h"
#include "ui/dialogs/preferences/indexes_page.h"
#include "ui/dialogs/preferences/page_rows.h"
#include "ui/i18n/tr.h"
#include "ui/text/bidi_widget_text.h"
#include "ui/widgets/floating_window.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/rows.h"
#include "ui/widgets/text_buttons.h"

namespace nv {

namespace {

// The order is the page number stored in `tab` and switched on by prefs_page_dispatch().
constexpr std::string_view kTabs[] = {tr_key("General"), tr_key("Indexes"), tr_key("Exclusions")};

// One tab: a selectable whose text goes through the text layer.
bool tab_label(const PreferencesWindowContext& context, int index, bool selected) {
  const WidgetText text = directional_rich_text(make_widget_text(std::string(tr(kTabs[index])), TextStyle::kButton));
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  const ImVec2 size(text.size().x + 2 * pad.x, std::max(text.size().y, ImGui::GetFontSize()));
  // All tabs share the label "##tab", so the index is what gives each its own ImGui ID.
  ImGui::PushID(index);
  const bool clicked = ImGui::Selectable("##tab", selected, 0, size);
  ImGui::PopID();
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  // Painting to the draw list adds no item, so the selectable is still the last item when
  // report_control() reads its rectangle.
  text.draw(ImGui::GetWindowDrawList(), ImVec2((min.x + max.x - text.size().x) / 2, (min.y + max.y - text.size().y) / 2));
  report_control(context, "tab:" + std::to_string(index));
  return clicked;
}

void prefs_tab_strip(PreferencesState& state, const PreferencesWindowContext& context) {
  directional_row("prefs_tabs", [&](DirectionalArea& row) {
    for (int i = 0; i < 3; ++i) {
      const bool selected = state.tab == i;
      // The item call stands first in the condition because it also draws the tab; testing
      // `selected` first would make the current tab vanish.
      if (row.item([&] { return tab_label(context, i, selected); }) && !selected) state.tab = static_cast<std::uint8_t>(i);
    }
  });
}

void prefs_page_dispatch(PreferencesState& state, const PreferencesWindowContext& context) {
  directional_scope("prefs_page", [&](DirectionalArea&) {
    switch (state.tab) {
      case 0:
        prefs_general_page(state, context);
        break;
      case 1: {
        // `browse` is passed by reference, so a chooser started on the page stays in the window's
        // state across frames.
        const PageContext page{context.host, state.browse, context.local_drives};
        // The page has already been drawn by now, so the Exclusions page appears on the next
        // frame.
        if (draw_indexes_page(state.indexes, state.edited, page).show_exclusions) state.tab = 2;
        break;
      }
      default:
        prefs_exclusions_page(state, context);
        break;
    }
  });
}

// OK, Cancel, Apply at the right end, in that order from left to right in
// every language; OK in bold.
void prefs_buttons(PreferencesResult& result, const PreferencesWindowContext& context) {
  struct Button {
    const char* id;
    std::string_view label;
    TextStyle style;
    PreferencesResult result;
    std::string_view name;
  };
  // Listed from right to left, because the loop places each button against the right edge and
  // moves that edge leftwards. With the edge at 500, widths of 60 and a spacing of 8, the left
  // sides are 440 for Apply, 372 for Cancel and 304 for OK.
  const Button buttons[] = {{"##apply", tr_key("  Apply  "), TextStyle::kButton, PreferencesResult::apply, "apply"},
                            {"##cancel", tr_key(" Cancel "), TextStyle::kButton, PreferencesResult::cancel, "cancel"},
                            {"##ok", tr_key("   OK   "), TextStyle::kStrong, PreferencesResult::ok, "ok"}};
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float top = ImGui::GetCursorScreenPos().y;
  float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
  float bottom = top;
  for (const Button& b : buttons) {
    const WidgetText text = directional_rich_text(make_widget_text(std::string(tr(b.label)), b.style));
    const ImVec2 size(text.size().x + 2 * pad.x, std::max(text.size().y, ImGui::GetFontSize()) + 2 * pad.y);
    // Each button is placed absolutely from the saved `top`, as ImGui moves the cursor to a new
    // line after every item.
    ImGui::SetCursorScreenPos(ImVec2(right - size.x, top));
    if (ImGui::Button(b.id, size)) result = b.result;
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    text.draw(ImGui::GetWindowDrawList(),
              ImVec2((min.x + max.x - text.size().x) / 2, (min.y + max.y - text.size().y) / 2));
    report_control(context, b.name);
    right -= size.x + spacing;
    bottom = std::max(bottom, max.y);
  }
  // Returns the cursor to the left margin under the tallest button, so the closing note does not
  // start where the last button left it.
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetWindowPos().x + ImGui::GetStyle().WindowPadding.x, bottom));
  ImGui::Dummy(ImVec2(0.0f, ImGui::GetStyle().ItemSpacing.y));
}

PreferencesResult prefs_window_body(PreferencesState& state, const PreferencesWindowContext& context,
                                    float window_height) {
  PreferencesResult result = PreferencesResult::open;
  prefs_tab_strip(state, context);
  ImGui::Separator();
  const ImVec2 area(ImGui::GetContentRegionAvail().x, preferences_scroll_height(window_height));
  if (ImGui::BeginChild("prefs_scroll", area, false, ImGuiWindowFlags_HorizontalScrollbar)) {
    prefs_page_dispatch(state, context);
  }
  // ImGui requires EndChild() whatever BeginChild() returned, hence its place outside the
  // condition.
  ImGui::EndChild();
  ImGui::Separator();
  // Buttons come after the page, so an edit made earlier in this frame is already in the state
  // when OK or Apply is returned.
  prefs_buttons(result, context);
  directional_scope("prefs_closing_note", [&](DirectionalArea&) {
    note_label(tr("Exclusion changes apply without rebuilding the index."));
  });
  return result;
}

}  // namespace

void report_control(const PreferencesWindowContext& context, std::string_view name) {
  // Reads the rectangle of the last ImGui item, so it must be called right after the control it
  // names, before another item is submitted.
  if (context.on_control) context.on_control(name, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}

bool prefs_button(DirectionalArea& row, const PreferencesWindowContext& context, const char* id,
                  std::string_view source, std::string_view name) {
  return row.item([&] {
    const ItemResponse r = text_button(id, tr(source));
    // Reported inside the callback, while the button is still the last item.
    report_control(context, name);
    return r;
  }).clicked;
}

PreferencesResult show_preferences_window(PreferencesState& state, const PreferencesWindowContext& context) {
  const ImGuiViewport* v = ImGui::GetMainViewport();
  const ImVec2 size = preferences_window_size(v->WorkSize);
  // The window is centred when first used and can then be moved, whereas its size is set every
  // frame and follows the main window.
  ImGui::SetNextWindowPos(ImVec2(v->WorkPos.x + v->WorkSize.x / 2, v->WorkPos.y + v->WorkSize.y / 2),
                          ImGuiCond_FirstUseEver, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(size, ImGuiCond_Always);
  bool keep_open = true;
  PreferencesResult result = PreferencesResult::open;
  if (begin_floating_window("find_preferences", tr("Preferences"), &keep_open,
                            ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                ImGuiWindowFlags_NoSavedSettings)) {
    result = prefs_window_body(state, context, size.y);
  }
  end_floating_window();
  // The title bar's close button counts as Cancel and overrides a button result from the same
  // frame.
  return keep_open ? result : PreferencesResult::cancel;
}

}  // namespace nv
