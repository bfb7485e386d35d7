/*
 * Draws the toolbar and the notice rows beneath it, and turns their clicks into settings changes,
 * commands or a stop request. In each draw toolbar_state reads the application object into plain
 * data, indexing_controls shows that snapshot, and a click calls one of the small action
 * functions, so its effect appears with the next snapshot. Pausing and dismissing the banner hand
 * a changed copy of the settings to apply_settings, while grouping and the bulk buttons go through
 * apply_command. Stopping only raises a flag on the job's progress object.
 */
#include "ui/panels/indexing_controls.h"

#include <imgui.h>

#include <cmath>

#include "core/base/translate.h"
#include "ui/actions/apply_command.h"
#include "ui/i18n/numbers.h"
#include "ui/i18n/tr.h"
#include "ui/indexing/apply_settings.h"
#include "ui/indexing/projection.h"
#include "ui/state/main_app.h"
#include "ui/state/status_texts.h"
#include "ui/state/timers.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/rows.h"
#include "ui/widgets/text_buttons.h"

namespace nv {

namespace {

// The commands of the bulk buttons, in toolbar order (the numbers of BulkAction).
constexpr std::array<CommandId, 4> kBulkCommands{CommandId::export_selected, CommandId::copy_to, CommandId::move_to,
                                                 CommandId::delete_selected};

// Kept as a key and passed through tr at each draw, so the constant does not fix a language at
// program start.
const char* const kBannerText =
    tr_key("Default exclusions enabled: temporary files and caches, application data, system, and developer build "
           "folders. Change them in Preferences > Index > Exclusions.");

// A toolbar button with its hover text (the reason while disabled).
bool toolbar_button(const ToolbarButton& b) {
  const ItemResponse r = icon_button(b.icon, b.label, b.enabled);
  // toolbar_state leaves the reason empty when the command gives none, and then no hover text
  // opens.
  if (r.hovered && !b.enabled && !b.reason.empty()) show_hover_text(b.reason);
  return r.clicked;
}

// Three quarters of a circle whose start angle follows the host's clock, one turn per second: at
// 12.25 s the arc starts a quarter turn in. Nothing is kept between frames.
void spinner(AppHost& host) {
  const float size = ImGui::GetFrameHeight();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Reserves the square in the layout, because drawing through the draw list does not move the
  // cursor.
  ImGui::Dummy(ImVec2(size, size));
  const ImVec2 c(at.x + size / 2, at.y + size / 2);
  // The fraction of the second is taken in double; a large clock count held in a float would lose
  // it.
  const double seconds = std::chrono::duration<double>(host.now().time_since_epoch()).count();
  const float start = static_cast<float>(std::fmod(seconds, 1.0) * 2.0 * M_PI);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PathArcTo(c, size * 0.35f, start, start + static_cast<float>(1.5 * M_PI), 24);
  dl->PathStroke(ImGui::GetColorU32(ImGuiCol_Text), 0, 2.0f);
  // The angle advances only when a frame is drawn, so each frame books the next one.
  host.request_repaint_after(kSearchRepaint);
}

}  // namespace

ToolbarState toolbar_state(const MainApp& app) {
  ToolbarState t;
  const bool paused = app.settings.indexing_paused;
  // The reason field carries help for an enabled button here, as it does for stop. That is why
  // indexing_controls draws these two itself: toolbar_button shows a reason only while the button
  // is disabled.
  const std::string pause_help(tr(
      "Stop or resume scans and live updates while keeping search available. This choice is remembered."));
  t.pause = ToolbarButton{paused ? IconKind::kResume : IconKind::kPause,
                          std::string(tr(paused ? "Resume indexing" : "Pause indexing")), true, pause_help};
  // After a stop click end_scan is already true while the job object still exists, so the button
  // stays in place, disabled, until index_job is cleared.
  if (app.jobs.index_job) {
    t.stop_shown = true;
    t.stop = ToolbarButton{IconKind::kClose, std::string(tr("Stop indexing")),
                           !app.jobs.index_job->progress->end_scan.load(),
                           std::string(tr("End the current scan and keep what it has indexed so far."))};
  }
  t.selected = tr_format("{count} selected", {{"count", group_thousands(app.results.selection.count())}});
  // The same rules and reasons as the menus' bulk entries, gathered once.
  const CommandFacts facts = command_facts(app);
  // n selects from three lists in step: kBulkCommands, the icons from kExport on, and BulkAction.
  // With n = 2 that is CommandId::move_to, the second icon after kExport and the label of
  // BulkAction 2. Reordering one list alone would put an icon or label on the wrong command.
  for (std::uint8_t n = 0; n < 4; ++n) {
    const Availability a = command_availability(Command{kBulkCommands[n]}, CommandSource::toolbar, facts);
    t.bulk[n] = ToolbarButton{static_cast<IconKind>(static_cast<std::uint8_t>(IconKind::kExport) + n),
                              std::string(tr(bulk_action_label(static_cast<BulkAction>(n)))), a.enabled,
                              a.enabled || a.reason.empty() ? std::string() : std::string(tr(a.reason))};
  }
  t.group_identical = app.settings.group_identical;
  t.spinner = app.jobs.file_op_running->load();
  return t;
}

// app.settings is not edited here; apply_settings receives a complete copy with the one flag
// flipped.
void toggle_indexing_pause(MainApp& app, AppHost& host) {
  Settings next = clone_settings(app.settings);
  next.indexing_paused = !next.indexing_paused;
  apply_settings(app, std::move(next), host);
}

void stop_indexing(AppJobs& jobs, AppHost& host) {
  if (!jobs.index_job) return;
  // Only a request: the job is neither waited for nor removed here. The repaint lets the next
  // snapshot show the button disabled.
  jobs.index_job->progress->end_scan = true;
  host.request_repaint();
}

void toggle_group_identical(MainApp& app, AppHost& host) {
  // View > Group identical files does the same.
  apply_command(app, host, Command{CommandId::group_identical});
}

// An n past the end of the table is ignored.
void start_bulk_action(MainApp& app, AppHost& host, std::uint8_t n) {
  if (n < kBulkCommands.size()) apply_command(app, host, Command{kBulkCommands[n]});
}

// Two flags need clearing: the window's flag takes the banner away now, and the pending flag
// travels with the settings. Clearing only the first would leave the notice pending.
void dismiss_exclusions_banner(MainApp& app, AppHost& host) {
  app.window.preset_banner = false;
  Settings next = clone_settings(app.settings);
  next.preset_notice_pending = false;
  apply_settings(app, std::move(next), host);
}

void indexing_controls(MainApp& app, AppHost& host) {
  // Taken once for the whole row, so a click on an early button does not change the ones drawn
  // after it in this frame.
  const ToolbarState t = toolbar_state(app);
  directional_row("indexing_controls", [&](DirectionalArea& row) {
    // The pause button's hover text explains it; its label names it.
    const ItemResponse pause = row.item([&] { return icon_button(t.pause.icon, t.pause.label, true); });
    if (pause.hovered) show_hover_text(t.pause.reason);
    if (pause.clicked) toggle_indexing_pause(app, host);
    if (t.stop_shown) {
      const ItemResponse stop = row.item([&] { return icon_button(t.stop.icon, t.stop.label, t.stop.enabled); });
      if (stop.hovered) show_hover_text(t.stop.reason);
      if (stop.clicked) stop_indexing(app.jobs, host);
    }
    row.item([&] { ImGui::TextDisabled("|"); });
    bidi_label(t.selected);
    for (std::uint8_t n = 0; n < 4; ++n) {
      if (row.item([&] { return toolbar_button(t.bulk[n]); })) start_bulk_action(app, host, n);
    }
    // The check box works on a local copy; the setting itself changes only through
    // toggle_group_identical.
    bool grouped = t.group_identical;
    const ItemResponse group = row.item([&] { return text_check_box("group_identical", grouped, tr("Group identical files")); });
    if (group.hovered) show_hover_text(tr("Same name and size; contents are not compared."));
    if (group.clicked) toggle_group_identical(app, host);
    if (t.spinner) row.item([&] { spinner(host); });
  });
}

namespace {

// The text of a notice row, cut with "…" so that `reserved` stays for the
// button after it (the button is always reachable); hovering shows it whole.
void notice_text(DirectionalArea& row, const std::string& text, float reserved) {
  // With 300 units left and 40 reserved the text gets 260; in a row narrower than the button it
  // gets 0 rather than a negative width.
  const float room = std::max(0.0f, row.remaining_width() - reserved);
  const ItemResponse shown = show_text(elided_text(make_widget_text(text), room));
  if (shown.hovered) show_hover_text(text);
}

}  // namespace

void message_row(WindowState& w) {
  directional_row("message_row", [&](DirectionalArea& row) {
    notice_text(row, w.dismissable_message, 40.0f);
    if (row.item([&] { return icon_button(IconKind::kClose, tr("Dismiss"), true); }).clicked) {
      w.dismissable_message.clear();
    }
  });
}

void default_exclusions_notice(MainApp& app, AppHost& host) {
  directional_wrapped_row("exclusions_banner", [&](DirectionalArea& row) {
    bidi_label(tr(kBannerText));
    if (row.item([&] { return text_button("exclusions", tr("Exclusions")); }).clicked) open_exclusions_preferences(app);
    if (row.item([&] { return icon_button(IconKind::kClose, tr("Dismiss"), true); }).clicked) {
      dismiss_exclusions_banner(app, host);
    }
  });
}

void excluded_notice_undo(MainApp& app, AppHost& host) {
  if (!app.window.undo_offer) return;
  const std::string what = app.window.undo_offer->what;
  // The caption is laid out before the row because its width decides how much room the notice must
  // leave. The same laid-out text is then drawn, so the measure fits the button.
  const WidgetText undo = bidi_widget_text(make_widget_text(std::string(tr("Undo")), TextStyle::kButton), kNoWrap);
  const ImGuiStyle& style = ImGui::GetStyle();
  // Caption, padding on both sides and one gap: a caption 30 wide with padding 4 and spacing 8
  // reserves 46.
  const float undo_width = undo.size().x + 2.0f * style.FramePadding.x + style.ItemSpacing.x;
  directional_row("excluded_undo", [&](DirectionalArea& row) {
    notice_text(row, tr_format("Excluded {what}", {{"what", what}}), undo_width);
    if (row.item([&] { return text_button("undo", undo); }).clicked) undo_exclusion(app, host);
  });
}

}  // namespace nv
