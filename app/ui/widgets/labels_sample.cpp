/*
 * Draws one fixed page that shows labels, buttons, paths, menu entries and icons together. A
 * single directional scope spans the page, and the rows inside it place the items; widgets drawn
 * with plain ImGui calls go through row.item so that the row can position them. What the buttons
 * and menu entries report is dropped, so pressing them starts no action. The only value this code
 * keeps between frames is the dark-mode flag.
 */
#include "ui/widgets/labels_sample.h"

#include <string>

#include "core/base/translate.h"
#include "ui/i18n/tr.h"
#include "ui/widgets/drawn_icons.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/menu_entries.h"
#include "ui/widgets/path_label.h"
#include "ui/widgets/rows.h"

namespace nv {
namespace {

// A framed button showing a laid-out text (ImGui's own button would show
// Arabic unjoined and in the wrong order).
bool sample_button(const char* id, std::string_view label) {
  WidgetText text = directional_rich_text(make_widget_text(std::string(label), TextStyle::kButton));
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  const ImVec2 ts = text.size();
  // The height counts at least one font size, so a short text does not shrink the button. A text
  // of 40 by 13 with padding 4 by 3 and font size 13 gives 48 by 19.
  const ImVec2 size(ts.x + pad.x * 2, std::max(ts.y, ImGui::GetFontSize()) + pad.y * 2);
  // Reserves the space and takes the input without painting. The rectangle and hover queries below
  // refer to the last item, so no other item may come in between.
  bool pressed = ImGui::InvisibleButton(id, size);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  dl->AddRectFilled(a, b, ImGui::GetColorU32(ImGui::IsItemHovered() ? ImGuiCol_ButtonHovered : ImGuiCol_Button),
                    ImGui::GetStyle().FrameRounding);
  // Drawn after the fill so that it lies on top, and centred in height: 19 high with a text of 13
  // starts 3 below the top.
  text.draw(dl, ImVec2(a.x + pad.x, a.y + (size.y - ts.y) * 0.5f));
  return pressed;
}

}  // namespace

void draw_text_layer_sample(ImVec2 min, ImVec2 max) {
  ImGui::SetNextWindowPos(min);
  ImGui::SetNextWindowSize(ImVec2(max.x - min.x, max.y - min.y));
  ImGui::Begin("##text-layer-sample", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
  const ImU32 path_colour = ImGui::GetColorU32(ImGuiCol_Text);
  directional_scope("sample", [&](DirectionalArea&) {
    heading_label(tr("Nelvo Find"));
    bidi_label(tr_format("Search finished | {time} ms", {{"time", "12"}}));
    bidi_label(tr("Exclude source root?"));
    directional_row("buttons", [&](DirectionalArea& row) {
      row.item([&] { sample_button("ok", tr("   OK   ")); });
      row.item([&] { sample_button("cancel", tr(" Cancel ")); });
      bidi_label("2024 \u062A\u0642\u0631\u064A\u0631 (\u0645\u0644\u0641) \u00AB\u0644\u0627\u00BB");
    });
    // Mixed paths: folders read left to right, each name in its own order.
    path_label("/home/user/\u0635\u0648\u0631/\u0631\u062D\u0644\u0629 2024/IMG_0001.jpg", path_colour);
    path_label("/home/user/\u0645\u0633\u062A\u0646\u062F\u0627\u062A/\u062A\u0642\u0631\u064A\u0631 "
               "\u0627\u0644\u0645\u0628\u064A\u0639\u0627\u062A.pdf",
               path_colour);
    path_label("/home/user/backup.zip\u203A\u0635\u0648\u0631/\u0639\u0637\u0644\u0629.jpg", path_colour);
    // A name with a right-to-left override shows in its true order.
    path_label("/home/user/Downloads/invoice\u202Egpj.exe", path_colour);
    directional_row("cut", [&](DirectionalArea& row) {
      row.item([&] {
        // The child limits the width available to the path to 220, less than the long path needs.
        ImGui::BeginChild("cut-path", ImVec2(220, ImGui::GetFrameHeight()));
        path_label("/home/user/\u0645\u0634\u0627\u0631\u064A\u0639/annual report final (v3).pdf", path_colour);
        ImGui::EndChild();
      });
    });
    directional_wrapped_row("actions", [&](DirectionalArea& row) {
      // Each untranslated key doubles as the button's ImGui id, so ids stay the same in every
      // language; the keys must differ within this row.
      for (const char* label : {tr_key("Pause Indexing"), tr_key("Stop indexing"), tr_key("Copy to..."),
                                tr_key("Move to..."), tr_key("Delete..."), tr_key("Export TXT..."), tr_key("Open Path"),
                                tr_key("Preview file"), tr_key("Open with...")}) {
        row.item([&] { sample_button(label, tr(label)); });
      }
    });
    // Menu entries and drawn icons, as the menus and the toolbar show them.
    directional_row("menu-and-icons", [&](DirectionalArea& row) {
      row.item([&] {
        ImGui::BeginChild("menu-sample", ImVec2(300, 150), true);
        static bool dark = true;
        menu_entry(tr_key("Open"), tr_key("Enter")).add();
        menu_entry(tr_key("Select All"), tr_key("Ctrl+A")).add();
        menu_entry(tr_key("Delete...")).add(/*enabled=*/false);
        menu_toggle_entry(dark, tr_key("Dark Mode"));
        menu_choice_entry(true, tr_key("Ascending"));
        menu_choice_entry(false, tr_key("Descending"));
        ImGui::EndChild();
      });
      row.item([&] {
        // The group turns the whole icon grid into one item, so the row places it as a block.
        ImGui::BeginGroup();
        for (int k = 0; k <= 14; ++k) {
          icon_button(static_cast<IconKind>(k), "", /*enabled=*/k != 13);
          // Breaks the line after every fifth icon: k = 4 and 9 end a line, and 14 ends the last
          // one with no SameLine left pending.
          if (k % 5 != 4) ImGui::SameLine();
        }
        ImGui::EndGroup();
      });
    });
  });
  ImGui::End();
}

}  // namespace nv
