/*
 * Draws the window anew each frame: widgets read their values from AdvancedSearchState and write
 * edits straight back into it. show_advanced_search_window first collects a pending folder answer,
 * then lets the body draw the tab strip and either the form or the guide. Pressing "   Search   "
 * or "Try" runs nothing here; it fills the Slot passed down by reference, and the top function
 * then closes the window and returns the result to its caller. Dear ImGui's begin and end calls,
 * and its pushes and pops, must stay paired on every path.
 */
#include "ui/dialogs/advanced_search/advanced_search_window.h"

#include <imgui.h>

#include <array>
#include <cfloat>
#include <string_view>

#include "core/base/translate.h"
#include "core/query/filter_preset.h"
#include "ui/dialogs/advanced_search/search_guide.h"
#include "ui/i18n/language.h"
#include "ui/i18n/tr.h"
#include "ui/shell/fonts.h"
#include "ui/text/bidi_widget_text.h"
#include "ui/widgets/floating_window.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/menu_entries.h"
#include "ui/widgets/rows.h"
#include "ui/widgets/text_buttons.h"
#include "ui/widgets/text_field.h"

namespace nv {
namespace {

using Slot = std::optional<AdvancedSearchResult>;

// The "File type:" list, Folders first.
constexpr std::array<std::uint64_t, 8> kFilterListOrder{5, 0, 1, 2, 3, 4, 6, 7};
// Indexed by size_unit, so the order has to match kUnits in advanced_search_model.cpp, which
// writes the suffix into the query.
constexpr std::string_view kUnitLabels[] = {tr_key("bytes"), tr_key("KB"), tr_key("MB"), tr_key("GB")};

void gap(float height = 8.0f) { ImGui::Dummy(ImVec2(0.0f, height)); }

void note(std::string_view text) { bidi_label(make_widget_text(std::string(tr(text)), TextStyle::kWeak)); }

// A single-line field with its hint shown while it is empty and unfocused.
void field(DirectionalArea& row, const char* id, std::string& text, float width, std::string_view hint,
           bool enabled = true) {
  row.item([&] {
    // The flag is passed in rather than the call being skipped, so EndDisabled below has its
    // partner whether the field is enabled or not.
    ImGui::BeginDisabled(!enabled);
    TextFieldOptions options;
    options.width = width;
    if (!hint.empty()) options.hint = tr(hint);
    text_field(id, text, options);
    ImGui::EndDisabled();
  });
}

// One radio button of a choice, its label through the text layer.
template <class T>
void radio(DirectionalArea& row, const char* id, T& value, T option, std::string_view label) {
  row.item([&] {
    // The buttons share the hidden label "##radio", so the pushed id is what tells those of one
    // row apart. Two buttons with equal ids would react as one.
    ImGui::PushID(id);
    if (ImGui::RadioButton("##radio", value == option)) value = option;
    ImGui::PopID();
  });
  bidi_label(tr(label));
}

void check(DirectionalArea& row, const char* id, bool& value, std::string_view label) {
  row.item([&] { return text_check_box(id, value, tr(label)); });
}

void label_cell(std::string_view label) { bidi_label(tr(label)); }

void names_grid(AdvancedSearchState& s) {
  strong_label(tr("Name contains"));
  struct Row {
    const char* id;
    std::string_view label;
    std::string* text;
    std::string_view hint;
  };
  // The rows hold pointers into `s`, so typing changes the state directly. The same id names both
  // the row and the field in it.
  const Row rows[] = {{"all_words", tr_key("All these words:"), &s.all_words, tr_key("report 2024")},
                      {"exact_phrase", tr_key("This exact phrase:"), &s.exact_phrase, tr_key("annual report")},
                      {"any_words", tr_key("Any of these words:"), &s.any_words, tr_key("jpg png gif")},
                      {"none_words", tr_key("None of these words:"), &s.none_words, tr_key("backup old")}};
  for (const Row& r : rows) {
    directional_row(r.id, [&](DirectionalArea& row) {
      label_cell(r.label);
      field(row, r.id, *r.text, 400.0f, r.hint);
    });
  }
  // Both radio buttons write one bool, false for wildcards and true for regex. The field is drawn
  // before them, so after a click its hint changes on the next frame, while the help line below
  // follows at once.
  directional_row("name_pattern", [&](DirectionalArea& row) {
    label_cell(tr_key("Name pattern:"));
    field(row, "name_pattern", s.name_pattern, 250.0f, s.pattern_is_regex ? "^IMG_\\d{4}\\.jpg$" : "report_??.*");
    radio(row, "wildcards", s.pattern_is_regex, false, tr_key("Wildcards"));
    radio(row, "regex", s.pattern_is_regex, true, tr_key("Regex"));
  });
  small_label(tr(s.pattern_is_regex
                     ? "Regex: ^ start, $ end, . any character, \\d digit, [abc] one of, (a|b) either, + one or more, "
                       "* zero or more."
                     : "Wildcards: * matches any run of characters, ? matches one character. A pattern must match "
                       "the whole name."));
  directional_wrapped_row("match", [&](DirectionalArea& row) {
    check(row, "##match_case", s.match_case, tr_key("Match case"));
    check(row, "##match_whole_words", s.match_whole_words, tr_key("Match whole words"));
    check(row, "##match_path", s.match_path, tr_key("Match path too"));
  });
  gap(6.0f);
}

// The list shows every entry without scrolling.
bool drop_down(const char* id, float width, std::string_view label) {
  return labelled_drop_down(id, width, tr(label));
}

void filter_drop_down(DirectionalArea& row, std::uint64_t& filter) {
  row.item([&] {
    // An index outside the presets shows the label of preset 0. Only the label falls back;
    // `filter` keeps its value until an entry is clicked.
    const std::string_view label = kFilterPresets[filter < kFilterPresets.size() ? filter : 0].label;
    // True means the list is open, and only then may EndCombo be called.
    if (drop_down("adv_filter", 200.0f, label)) {
      // The rows are shown in list order, but what is compared and stored is the preset index:
      // clicking the first row sets `filter` to 5, not 0.
      for (std::uint64_t index : kFilterListOrder) {
        if (menu_choice_entry(index == filter, kFilterPresets[index].label).clicked) {
          filter = index;
          ImGui::CloseCurrentPopup();
        }
      }
      ImGui::EndCombo();
    }
  });
}

void unit_drop_down(DirectionalArea& row, std::uint64_t& unit) {
  row.item([&] {
    if (drop_down("adv_unit", 70.0f, kUnitLabels[unit < 4 ? unit : 2])) {
      for (std::uint64_t i = 0; i < 4; ++i) {
        if (menu_choice_entry(i == unit, kUnitLabels[i]).clicked) {
          unit = i;
          ImGui::CloseCurrentPopup();
        }
      }
      ImGui::EndCombo();
    }
  });
}

void where_grid(AdvancedSearchState& s, const AdvancedSearchContext& context) {
  strong_label(tr("Where and what"));
  directional_wrapped_row("located", [&](DirectionalArea& row) {
    label_cell(tr_key("Located in:"));
    field(row, "location", s.location, 200.0f, tr_key("/home/work"));
    const bool browse = row.item([&] { return text_button("##browse", tr("Browse...")); }).clicked;
    // Without a chooser the click does nothing, and while a request is waiting start_browse
    // ignores it. The answer is picked up by take_browse_answer at the start of a later frame,
    // which is why `wake` is handed over to ask for one.
    if (browse && context.chooser != nullptr) start_browse(s, *context.chooser, context.parent_window, context.wake);
    check(row, "##subfolders", s.include_subfolders, tr_key("Include subfolders"));
  });
  directional_row("show", [&](DirectionalArea& row) {
    label_cell(tr_key("Show:"));
    // The options are written as std::uint64_t because radio deduces one type from both value and
    // option; a plain 0 would be an int and not compile. In the query, 1 adds "file:", 2 adds
    // "folder:" and 0 adds nothing.
    radio(row, "both", s.show_kind, std::uint64_t{0}, tr_key("Files and folders"));
    radio(row, "files", s.show_kind, std::uint64_t{1}, tr_key("Files only"));
    radio(row, "folders", s.show_kind, std::uint64_t{2}, tr_key("Folders only"));
  });
  directional_row("type", [&](DirectionalArea& row) {
    label_cell(tr_key("File type:"));
    filter_drop_down(row, s.filter);
  });
  directional_row("extensions", [&](DirectionalArea& row) {
    label_cell(tr_key("Extensions:"));
    field(row, "extensions", s.extensions, 400.0f, tr_key("pdf;docx;txt"));
  });
  directional_row("size", [&](DirectionalArea& row) {
    label_cell(tr_key("Size:"));
    label_cell(tr_key("at least"));
    field(row, "size_min", s.size_min, 70.0f, "");
    label_cell(tr_key("at most"));
    field(row, "size_max", s.size_max, 70.0f, "");
    // One unit serves both bounds, and changing it leaves the typed numbers alone: "10" moves from
    // 10mb to 10gb in the query.
    unit_drop_down(row, s.size_unit);
  });
  directional_wrapped_row("dates", [&](DirectionalArea& row) {
    label_cell(tr_key("Date modified:"));
    check(row, "##from", s.date_from_on, tr_key("from"));
    // Unticking the box greys the field out but keeps its text, and add_date then leaves that date
    // out of the query.
    field(row, "date_from", s.date_from, 90.0f, "", s.date_from_on);
    check(row, "##to", s.date_to_on, tr_key("to"));
    field(row, "date_to", s.date_to, 90.0f, "", s.date_to_on);
    note(tr_key("YYYY-MM-DD"));
  });
  gap(6.0f);
}

void advanced_build_tab(AdvancedSearchState& s, const AdvancedSearchContext& context) {
  directional_scope("adv_build", [&](DirectionalArea&) {
    names_grid(s);
    where_grid(s, context);
    strong_label(tr("Text inside the file"));
    directional_row("content", [&](DirectionalArea& row) {
      field(row, "content_text", s.content_text, 400.0f, tr_key("invoice number"));
    });
    small_label(tr("Reads each file's contents (text, UTF-8 and UTF-16). File contents aren't indexed, so combine "
                   "with other fields for the best speed."));
  });
}

void query_cell(std::string_view query) {
  // With no monospace font loaded the current font is used. The same test guards PopFont, so the
  // two calls stay balanced.
  if (ui_fonts().mono != nullptr) ImGui::PushFont(ui_fonts().mono);
  // The end pointer is passed because a string_view need not end in a zero byte.
  ImGui::TextUnformatted(query.data(), query.data() + query.size());
  if (ui_fonts().mono != nullptr) ImGui::PopFont();
}

// One row per example: the query as stored, the description, "Try"; the
// columns run in the reading direction.
void guide_example_rows(const GuideSection& section, Slot& slot) {
  const bool rtl = ui_is_right_to_left();
  for (size_t i = 0; i < section.examples.size(); ++i) {
    const GuideExample& example = section.examples[i];
    // "##try" is the same in each row, so the row number makes the button ids distinct.
    ImGui::PushID(static_cast<int>(i));
    ImGui::TableNextRow();
    for (int column = 0; column < 3; ++column) {
      ImGui::TableSetColumnIndex(column);
      // For right-to-left languages the cells are mirrored: column 0 shows cell 2, the "Try"
      // button, and column 2 shows cell 0, the query.
      const int cell = rtl ? 2 - column : column;
      if (cell == 0) query_cell(example.query);
      if (cell == 1) bidi_label(tr(example.description));
      if (cell == 2 && text_button("##try", tr("Try")).clicked) slot = guide_try_result(example);
    }
    ImGui::PopID();
  }
}

void search_guide_tab(Slot& slot) {
  for (const GuideSection& section : search_guide()) {
    // "section", "examples" and the row numbers recur in each section, so the title is pushed to
    // keep their ids apart. Section titles must therefore differ from one another.
    ImGui::PushID(section.title.data(), section.title.data() + section.title.size());
    gap(6.0f);
    directional_scope("section", [&](DirectionalArea&) {
      heading_label(tr(section.title));
      bidi_label(tr(section.text));
    });
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5.0f, 1.5f));  // 10 x 3 between cells
    // EndTable may be called only when BeginTable returned true, whereas the pops below have to
    // run either way.
    if (ImGui::BeginTable("examples", 3, ImGuiTableFlags_SizingFixedFit)) {
      guide_example_rows(section, slot);
      ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    ImGui::PopID();
  }
}

void preview_row(const std::string& query) {
  directional_row("adv_preview", [&](DirectionalArea&) {
    bidi_label(tr("Search:"));
    // An empty query means the form sets no condition, so a placeholder is shown instead of a
    // blank. A right-to-left interface, or a query that needs bidi, goes through elided_text;
    // other queries are drawn as they are.
    if (query.empty()) {
      bidi_label(tr("(everything)"));
    } else if (ui_is_right_to_left() || text_needs_bidi(query)) {
      bidi_label(elided_text(make_widget_text(query)));
    } else {
      bidi_label(query);
    }
  });
}

void tab_strip(AdvancedSearchState& s) {
  directional_row("adv_tabs", [&](DirectionalArea& row) {
    const std::string_view labels[] = {tr_key("Build a search"), tr_key("Guide and examples")};
    for (std::uint8_t tab = 0; tab < 2; ++tab) {
      ImGui::PushID(tab);
      // The label is laid out first because its size becomes the clickable area.
      const WidgetText text = bidi_widget_text(make_widget_text(std::string(tr(labels[tab]))), kNoWrap);
      row.item([&] {
        const ImVec2 size = text.size();
        // Selectable moves the cursor, so the position is taken before it and the text is then
        // drawn over the area it covered.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // The strip is drawn before the body looks at s.tab, so a click switches the content in
        // the same frame.
        if (ImGui::Selectable("##tab", s.tab == tab, 0, size)) s.tab = tab;
        text.draw(ImGui::GetWindowDrawList(), at);
      });
      ImGui::PopID();
    }
  });
  ImGui::Separator();
}

void advanced_search_body(AdvancedSearchState& s, Slot& slot, const AdvancedSearchContext& context) {
  tab_strip(s);
  if (s.tab == 1) {
    note(tr_key("Click Try to run an example. Combine them freely: every part must match."));
    // Unlike EndTable and EndCombo, EndChild must be called even when BeginChild returns false, so
    // it stands outside the condition here and for the form below.
    if (ImGui::BeginChild("guide_scroll", ImVec2(0, std::min(500.0f, ImGui::GetContentRegionAvail().y))))
      search_guide_tab(slot);
    ImGui::EndChild();
    return;
  }
  // Room kept under the form for the preview row, the button row and the separator's spacing, so
  // they stay visible while the form scrolls. With 60 pixels kept, 500 available give a height of
  // 440, 700 are capped at 470, and 120 are raised to 100.
  const float below = ImGui::GetFrameHeightWithSpacing() * 2 + ImGui::GetStyle().ItemSpacing.y * 2;
  const float height = std::max(100.0f, std::min(470.0f, ImGui::GetContentRegionAvail().y - below));
  if (ImGui::BeginChild("build_scroll", ImVec2(0, height))) advanced_build_tab(s, context);
  ImGui::EndChild();
  ImGui::Separator();
  // Composed after the form is drawn, so an edit made in this frame is already in the preview and
  // in what the search button hands back.
  const std::string query = compose_advanced_query(s);
  preview_row(query);
  directional_row("adv_buttons", [&](DirectionalArea& row) {
    if (row.item([&] { return text_button("##search", tr("   Search   ")); }).clicked)
      slot = AdvancedSearchResult{query, s.filter};
    // The form and preview are already drawn by now, so the cleared fields appear on the next
    // frame.
    if (row.item([&] { return text_button("##clear", tr("Clear")); }).clicked)
      clear_advanced_search(s, context.today);
  });
}

}  // namespace

AdvancedSearchFrame show_advanced_search_window(AdvancedSearchState& state, const AdvancedSearchContext& context) {
  AdvancedSearchFrame frame;
  // Comes before the open test so that an answer arriving after the window was closed is still
  // collected. The notice can therefore be set while nothing is drawn.
  frame.notice = take_browse_answer(state);
  if (!state.open) return frame;
  const ImGuiViewport* v = ImGui::GetMainViewport();
  // The last argument is the pivot, which puts the window's centre, not its corner, on the centre
  // of the viewport. Position and size apply on first use, so later moves by the user are kept.
  ImGui::SetNextWindowPos(ImVec2(v->Pos.x + v->Size.x / 2, v->Pos.y + v->Size.y / 2), ImGuiCond_FirstUseEver,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(560, 560), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(640, FLT_MAX));
  bool keep_open = true;
  Slot slot;
  // end_floating_window is called whatever this returns.
  if (begin_floating_window("advanced_search", tr("Advanced Search"), &keep_open,
                            ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings))
    advanced_search_body(state, slot, context);
  end_floating_window();
  // A result closes the window; otherwise the close button decides through keep_open. This also
  // overwrites the `open` that clear_advanced_search sets.
  state.open = slot ? false : keep_open;
  frame.result = std::move(slot);
  return frame;
}

}  // namespace nv
