// The "search" panel: the search row with its recent-searches list and the
// file-type filter (search_row.h).
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <map>

#include "core/base/text.h"
#include "core/base/translate.h"
#include "ui/i18n/language.h"
#include "ui/i18n/tr.h"
#include "ui/panels/panels.h"
#include "ui/panels/search_row.h"
#include "ui/state/main_app.h"
#include "ui/state/recent_searches.h"
#include "ui/state/request_search.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/menu_entries.h"
#include "ui/widgets/menu_glyphs.h"
#include "ui/widgets/rows.h"
#include "ui/widgets/text_buttons.h"
#include "ui/widgets/text_field.h"
#include "ui/window/filter_button.h"

namespace nv {

namespace {

constexpr float kRecentGlyphSize = 15.0f;
const ImVec2 kRecentButtonSize{26.0f, 24.0f};
constexpr float kRecentMenuWidth = 360.0f;

const char* const kExplanation =
    tr_key("Searches are saved after a one-second pause, on Enter, or when opening a result. Repeated searches "
           "appear once.");

// What the row keeps per toolkit context between frames.
struct RowMemory {
  // Lets the focus functions at the end ask about the box from outside the row; 0 until the row is
  // first drawn.
  ImGuiID box_id = 0;
  // Empty while the list is hidden, which also tells recent_dropdown whether the list was already
  // up in the previous frame.
  std::optional<ImRect> list_rect;  // where the list was drawn last frame
};

// One entry per context, made at first use. A std::map keeps references valid when entries are
// added, so search_row can hold its reference through the frame.
RowMemory& row_memory() {
  static std::map<ImGuiContext*, RowMemory> memory;
  return memory[ImGui::GetCurrentContext()];
}

// The panel shown instead of the entries while history is off. Returns
// whether its button closed the list.
bool history_off_panel(MainApp& app) {
  bidi_label(make_widget_text(std::string(tr("Search history is off")), TextStyle::kWeak));
  if (text_button("history_prefs", tr("Preferences...")).clicked) {
    open_history_preferences(app, /*ask_clear=*/false);
    return true;
  }
  return false;
}

void explanation_line(float width) {
  // The wrap position counts from the window's left edge, not from the cursor, so the cursor's x
  // is added.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  bidi_label(tr(kExplanation));
  ImGui::PopTextWrapPos();
}

// The list under the box: explanation, entries (or why there are none), and
// "Clear history". Returns whether it closed itself.
bool recent_searches_list(MainApp& app, const std::vector<HistoryEntry>& matching, float box_width) {
  // A box 300 wide gives lines of 284; a box 90 wide still gives 100.
  const float width = std::max(box_width - 16.0f, 100.0f);
  explanation_line(width);
  if (!app.settings.keep_history) return history_off_panel(app);
  // No return here: "Clear history" stays available when no entry matches the typed text.
  if (matching.empty()) bidi_label(make_widget_text(std::string(tr("No recent searches")), TextStyle::kWeak));
  for (std::size_t i = 0; i < matching.size(); ++i) {
    // The highlight is an index into matching, not into the whole history; an index past the end
    // marks no row.
    const bool highlighted = app.search.recent_highlight && *app.search.recent_highlight == i;
    if (recent_search_row(matching[i].query, highlighted).clicked) {
      // matching holds copies, so the entry stays valid while the pick changes the history.
      pick_recent_search(app, matching[i]);
      app.search.focus_search_box = true;  // typing goes on in the box
      return true;
    }
  }
  ImGui::Separator();
  if (menu_entry(tr_key("Clear history")).add().clicked) {
    open_history_preferences(app, /*ask_clear=*/true);
    return true;
  }
  return false;
}

// The list as a window of its own under the box. It never takes the focus
// from the box; a release of the primary button outside the list and the box
// closes it, as a popup would be closed.
void recent_dropdown(MainApp& app, const std::vector<HistoryEntry>& matching, const TextFieldResponse& box,
                     RowMemory& memory) {
  const float box_width = box.max.x - box.min.x;
  const bool rtl = ui_is_right_to_left();
  // In right-to-left layouts the pivot of 1 ties the list's top right corner to the box's lower
  // right one; otherwise the left corners meet.
  ImGui::SetNextWindowPos(ImVec2(rtl ? box.max.x : box.min.x, box.max.y), ImGuiCond_Always,
                          ImVec2(rtl ? 1.0f : 0.0f, 0.0f));
  // Equal minimum and maximum fix the width to the box's, while the height follows the content.
  ImGui::SetNextWindowSizeConstraints(ImVec2(box_width, 0.0f), ImVec2(box_width, FLT_MAX));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoNav | ImGuiWindowFlags_AlwaysAutoResize;
  bool closed = false;
  // The release of the click that opened the list (on the button beside the
  // box) is no click outside it.
  const bool shown_before = memory.list_rect.has_value();
  if (ImGui::Begin("##recent-dropdown", nullptr, flags)) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The window does not take the focus on appearing, which would otherwise raise it, so it is
    // put in front explicitly in each frame.
    ImGui::BringWindowToDisplayFront(window);
    closed = recent_searches_list(app, matching, box_width);
    memory.list_rect = window->Rect();
  }
  ImGui::End();
  const ImGuiIO& io = ImGui::GetIO();
  // A click on the recent-searches button while the list is open does not get here: search_row has
  // then already cleared recent_open and skips this function.
  if (!closed && shown_before && io.MouseReleased[0] && memory.list_rect && !memory.list_rect->Contains(io.MousePos) &&
      !ImRect(box.min, box.max).Contains(io.MousePos)) {
    closed = true;
  }
  // list_rect is left alone; search_row resets it in the next frame in which the list is not
  // shown.
  if (closed) app.search.recent_open = false;
}

// The box and, under it, the list.
TextFieldResponse search_box_row(MainApp& app, AppHost& host, float width, RowMemory& memory) {
  SearchState& s = app.search;
  TextFieldOptions options;
  options.width = width;
  options.take_focus = s.focus_search_box;
  // The list is drawn after the box, so only the previous frame's rectangle is known here.
  options.companion = memory.list_rect;
  // Cleared once it is copied into the options, so a request lasts one frame. A request made later
  // in the frame, by a pick or the button, takes effect in the next one.
  s.focus_search_box = false;
  const TextFieldResponse box = text_field("search_box", s.search_text, options);
  // Hashed under the ID stack that text_field was called with; the same name hashed elsewhere
  // could give another id.
  memory.box_id = ImGui::GetID("search_box");
  if (box.changed) search_text_edited(app, host);
  if (box.lost_focus) search_box_left(app);
  return box;
}

}  // namespace

// A row 400 wide leaves 300 for the box with the filter button and 370 without it.
float search_box_width(float available, bool filters_visible) {
  return available - kRecentButtonRoom - (filters_visible ? kFilterButtonRoom : 0.0f);
}

bool recent_list_shown(const MainApp& app, std::size_t matching) {
  const SearchState& s = app.search;
  if (!s.recent_open || app.window.preferences || app.window.advanced_search.open) return false;
  // Text of white space alone counts as no text, so the list then opens even with no entries and
  // says so. With history off it shows whatever is typed, to offer the preferences. recent_open
  // stays set while typed text matches nothing, so the list returns when a match does.
  return !(app.settings.keep_history && !trim_white_space(s.search_text).empty() && matching == 0);
}

void search_row(MainApp& app, AppHost& host) {
  RowMemory& memory = row_memory();
  const float width = search_box_width(ImGui::GetContentRegionAvail().x, app.window.filters_visible);
  TextFieldResponse box;
  directional_row("search_row", [&](DirectionalArea& row) {
    // Read before the box runs its handlers, so the button toggles the state the frame began with.
    const bool was_open = app.search.recent_open;
    box = row.item([&] { return search_box_row(app, host, width, memory); });
    const ItemResponse button = row.item([&] {
      const std::string_view glyph = menu_icon_for_label(tr_key("Recent searches"));
      const bool clicked = ImGui::Button("##recent_button", kRecentButtonSize);
      // These queries refer to the last item, so they must directly follow the button.
      ItemResponse r{ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), ImGui::IsItemHovered(), clicked};
      const ImVec2 extent = ImGui::GetFont()->CalcTextSizeA(kRecentGlyphSize, FLT_MAX, 0, glyph.data(),
                                                             glyph.data() + glyph.size());
      // The button's own label is hidden; the glyph is painted over it at its own size, centred by
      // its measured extent.
      ImGui::GetWindowDrawList()->AddText(
          ImGui::GetFont(), kRecentGlyphSize,
          ImVec2((r.min.x + r.max.x - extent.x) / 2, (r.min.y + r.max.y - extent.y) / 2),
          ImGui::GetColorU32(ImGuiCol_Text), glyph.data(), glyph.data() + glyph.size());
      return r;
    });
    if (button.hovered) show_hover_text(tr("Recent searches (Ctrl+H)"));
    if (button.clicked) {
      app.search.recent_open = !was_open;
      app.search.recent_highlight.reset();
      app.search.focus_search_box = true;
    }
    if (app.window.filters_visible) {
      const FilterButtonResponse filter = row.item([&] { return filter_button(app.search.filter_index); });
      if (filter.changed) request_search(app, SearchRequestKind::query_changed);
    }
  });

  // Gathered after the row, so an edit made in this frame already counts.
  const std::vector<HistoryEntry> matching = matching_recent_searches(app);
  if (recent_list_shown(app, matching.size())) {
    recent_dropdown(app, matching, box, memory);
  } else {
    memory.list_rect.reset();
  }
  // Called in every frame, after the list has had its chance to close.
  remember_after_list_closed(app);
}

void recent_searches_menu(MainApp& app, AppHost&) {
  // An empty item of this width keeps the submenu from shrinking to its shortest entries.
  ImGui::Dummy(ImVec2(kRecentMenuWidth, 0.0f));
  explanation_line(kRecentMenuWidth);
  if (!app.settings.keep_history) {
    if (history_off_panel(app)) ImGui::CloseCurrentPopup();
    return;
  }
  const std::vector<HistoryEntry>& entries = app.search.history.entries;
  if (entries.empty()) bidi_label(make_widget_text(std::string(tr("No recent searches")), TextStyle::kWeak));
  // Unlike the list under the box, the submenu ignores the typed text and shows the first entries
  // up to the limit.
  const std::size_t shown = std::min(entries.size(), kRecentWithoutText);
  for (std::size_t i = 0; i < shown; ++i) {
    if (recent_search_row(entries[i].query, false).clicked) {
      const HistoryEntry picked = entries[i];  // the pick reorders the history
      pick_recent_search(app, picked);
      ImGui::CloseCurrentPopup();
      // entries refers to the live history, which the pick has just changed, so the loop must not
      // go on.
      return;
    }
  }
  ImGui::Separator();
  if (menu_entry(tr_key("Clear search history")).add().clicked) {
    open_history_preferences(app, /*ask_clear=*/true);
    ImGui::CloseCurrentPopup();
  }
}

bool search_box_has_focus() {
  // The row's memory is looked up by the current context; without one there is no box to ask
  // about.
  if (ImGui::GetCurrentContext() == nullptr) return false;
  return text_field_has_focus(row_memory().box_id);
}

void release_search_box_focus() {
  if (ImGui::GetCurrentContext() != nullptr) release_text_field_focus(row_memory().box_id);
}

void search_panel(MainApp& app, AppHost& host) { search_row(app, host); }

}  // namespace nv
