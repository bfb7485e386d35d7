/*
 * Draws the server list and the floating server form with ImGui and turns clicks into calls on the
 * form model. The two halves meet in the owner: a click in the list opens a form there, and the
 * dialog then draws that form until it is saved or dropped. Each frame the dialog first takes
 * answers that arrived from the test thread or the file chooser, then lays out the rows, and acts
 * on Save or Cancel once the window has ended. Controls pass their rectangles to the context's
 * callback, so a test can find them by name.
 */
#include "ui/dialogs/servers/server_dialog.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string_view>

#include "core/base/translate.h"
#include "core/remote/server_path.h"
#include "ui/dialogs/servers/secret_field.h"
#include "ui/i18n/language.h"
#include "ui/i18n/tr.h"
#include "ui/shell/fonts.h"
#include "ui/text/bidi_widget_text.h"
#include "ui/widgets/floating_window.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/rows.h"
#include "ui/widgets/text_buttons.h"
#include "ui/widgets/text_field.h"

namespace nv {

namespace {

// kWindowWidth is a lower bound. kFieldWidth also enters the width sum in server_dialog, so wider
// fields can widen the window.
constexpr float kWindowWidth = 460.0f;
constexpr float kFieldWidth = 280.0f;
constexpr float kKeyFileWidth = 200.0f;
constexpr float kPortWidth = 80.0f;

// Carries the click out of the drawing lambdas: saving or cancelling can destroy the form those
// lambdas still refer to.
enum class FormButton : std::uint8_t { none, save, cancel };

// Starts from the real hooks and replaces those the context sets, so a test can swap the
// connection alone and keep the real thread.
ServerTestHooks resolved_hooks(const ServerListDrawContext& context) {
  ServerTestHooks hooks = default_server_test_hooks(context.repaint);
  if (context.test_hooks.connect) hooks.connect = context.test_hooks.connect;
  if (context.test_hooks.start_thread) hooks.start_thread = context.test_hooks.start_thread;
  if (context.test_hooks.repaint) hooks.repaint = context.test_hooks.repaint;
  return hooks;
}

void report(const ServerListDrawContext& context, std::string_view name, ImVec2 min, ImVec2 max) {
  // Calling an empty std::function throws, and the callback may be empty.
  if (context.on_control) context.on_control(name, min, max);
}

// The last ImGui item as a response, reported under `name`.
ItemResponse last_item(const ServerListDrawContext& context, std::string_view name, bool clicked) {
  // Must run right after the widget call, because ImGui keeps the rectangle and hover state of the
  // latest item alone. The click is passed in, as it comes from the widget's own return value.
  const ItemResponse r{ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), ImGui::IsItemHovered(), clicked};
  report(context, name, r.min, r.max);
  return r;
}

// A button that shows `text` and can be disabled.
// A disabled one shows `disabled_reason` (translated) on hover.
bool button(DirectionalArea& row, const ServerListDrawContext& context, const char* name, std::string_view text,
            bool enabled = true, std::string_view disabled_reason = {}) {
  const ItemResponse r = row.item([&] {
    // The widget id is the same for every button, so the pushed name is what tells them apart. It
    // does not depend on the translated text.
    ImGui::PushID(name);
    const ItemResponse shown = text_button_if("##button", text, enabled, disabled_reason);
    ImGui::PopID();
    return shown;
  });
  report(context, name, r.min, r.max);
  return r.clicked;
}

// A one-line field with its placeholder shown while it is empty and
// unfocused. Whether it was edited.
bool field(DirectionalArea& row, const ServerListDrawContext& context, const char* name, std::string& text,
           float width, std::string_view hint = {}, bool hint_is_path = false) {
  // The edit result travels out through row.item, so a caller can react to a change in the same
  // frame, as the host row does.
  return row.item([&] {
    TextFieldOptions options;
    options.width = width;
    options.hint = hint;
    options.hint_is_path = hint_is_path;
    ImGui::PushID(name);
    const TextFieldResponse r = text_field("##field", text, options);
    ImGui::PopID();
    report(context, name, r.min, r.max);
    return r.changed;
  });
}

// Used for measuring, not for drawing: a label passed to FormGrid::row but absent here would not
// count towards the column width and could run into its field. Labels of hidden rows are listed
// too, so the column keeps its width when the protocol or sign-in changes.
constexpr std::string_view kGridLabels[] = {tr_key("Protocol"),     tr_key("Server"),
                                            tr_key("Port"),         tr_key("User"),
                                            tr_key("Folder on the server"), tr_key("Sign in with"),
                                            tr_key("Key file"),     tr_key("Key passphrase"),
                                            tr_key("Password")};

// The grid "server-form-grid": a label column on the starting edge, as wide
// as its widest label, and the fields after it.
class FormGrid {
 public:
  FormGrid() {
    // Measures with the same label_text that row() draws with, so the translated and reordered
    // text is what counts.
    for (std::string_view label : kGridLabels) label_width_ = std::max(label_width_, label_text(label).size().x);
  }

  float label_width() const { return label_width_; }

  // `label` is the untranslated key; label_text translates it. The pushed `id` keeps the identical
  // inner "row" ids apart.
  template <class F>
  void row(const char* id, std::string_view label, F&& content) {
    ImGui::PushID(id);
    directional_row("row", [&](DirectionalArea& row) {
      row.item([&] {
        const WidgetText text = label_text(label);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const float height = ImGui::GetFrameHeight();
        // Reserves the full column width whatever the text needs, so all fields start at the same
        // x. The text is then painted through the draw list, which does not move the layout
        // cursor.
        ImGui::Dummy(ImVec2(label_width_, height));
        // In a right-to-left interface the label ends at the column's right edge: a 50 wide text
        // in a 120 wide column starts 70 further in.
        const float x = ui_is_right_to_left() ? at.x + label_width_ - text.size().x : at.x;
        text.draw(ImGui::GetWindowDrawList(), ImVec2(x, at.y + (height - text.size().y) / 2));
      });
      content(row);
    });
    ImGui::PopID();
  }

 private:
  static WidgetText label_text(std::string_view label) {
    return bidi_widget_text(make_widget_text(std::string(tr(label))), kNoWrap);
  }
  float label_width_ = 0;
};

void protocol_row(FormGrid& grid, ServerForm& f, const ServerListDrawContext& context) {
  grid.row("protocol", tr_key("Protocol"), [&](DirectionalArea& row) {
    constexpr std::pair<ServerProtocol, std::string_view> kChoices[] = {
        {ServerProtocol::Sftp, "SFTP"}, {ServerProtocol::Ftps, "FTPS"}, {ServerProtocol::Ftp, "FTP"}};
    for (const auto& [protocol, name] : kChoices) {
      row.item([&] {
        // ImGui wants a zero-terminated string, which a string_view does not promise.
        const std::string label(name);
        // The explicit size keeps the choice as wide as its text; with a zero width a Selectable
        // takes the rest of the line.
        const bool clicked =
            ImGui::Selectable(label.c_str(), f.protocol == protocol, 0, ImGui::CalcTextSize(label.c_str()));
        last_item(context, "protocol:" + label, clicked);
        // Goes through the model instead of setting the field, because the port and the
        // fingerprints depend on the protocol.
        if (clicked) set_server_protocol(f, protocol);
      });
    }
  });
}

void sign_in_rows(FormGrid& grid, ServerForm& f, const ServerListDrawContext& context) {
  // Hiding the rows leaves sign_in and key_file as they are, so going from SFTP to FTP and back
  // shows the earlier choice again.
  if (f.protocol != ServerProtocol::Sftp) return;
  grid.row("sign_in", tr_key("Sign in with"), [&](DirectionalArea& row) {
    // These values are a contract with the model: form_grid and validate_server_form test for 1 as
    // the key file.
    const std::pair<std::uint8_t, std::string_view> kChoices[] = {{0, tr_key("Password")}, {1, tr_key("Key file")}};
    for (const auto& [value, label] : kChoices) {
      ImGui::PushID(value);
      row.item([&] {
        const bool clicked = ImGui::RadioButton("##sign_in", f.sign_in == value);
        last_item(context, value == 0 ? "sign_in:0" : "sign_in:1", clicked);
        if (clicked) f.sign_in = value;
      });
      bidi_label(tr(label));
      ImGui::PopID();
    }
  });
  if (f.sign_in != 1) return;
  grid.row("key_file", tr_key("Key file"), [&](DirectionalArea& row) {
    field(row, context, "key_file", f.key_file, kKeyFileWidth);
    // One request at a time; the form keeps it until it answers.
    const bool can_browse = context.chooser != nullptr && f.browse == nullptr;
    if (button(row, context, "browse", tr("Browse..."), can_browse)) {
      // The repaint callback asks for a frame when the answer arrives; take_key_file_answer picks
      // it up there.
      start_key_file_browse(f, *context.chooser, context.parent_window, context.repaint);
    }
  });
}

void form_grid(FormGrid& grid, ServerForm& f, const ServerListDrawContext& context) {
  protocol_row(grid, f, context);
  grid.row("host", tr_key("Server"), [&](DirectionalArea& row) {
    // Any edit of the host drops the confirmed key, since that key belonged to the former host.
    if (field(row, context, "host", f.host, kFieldWidth, "files.example.com")) server_host_edited(f);
  });
  grid.row("port", tr_key("Port"), [&](DirectionalArea& row) { field(row, context, "port", f.port_text, kPortWidth); });
  grid.row("user", tr_key("User"), [&](DirectionalArea& row) { field(row, context, "user", f.user, kFieldWidth); });
  grid.row("folder", tr_key("Folder on the server"),
           [&](DirectionalArea& row) { field(row, context, "folder", f.folder, kFieldWidth, "/reports", true); });
  sign_in_rows(grid, f, context);
  // The same test as key_sign_in in validate_server_form. One secret serves both meanings, so
  // switching the sign-in changes the label and keeps what was typed.
  const bool passphrase = f.protocol == ServerProtocol::Sftp && f.sign_in == 1;
  grid.row("secret", passphrase ? tr_key("Key passphrase") : tr_key("Password"), [&](DirectionalArea& row) {
    row.item([&] {
      // An edited form starts with an empty secret, and saving it empty leaves the stored one
      // alone, hence "(unchanged)".
      secret_field("##secret", f.secret, kFieldWidth, tr(f.edited_path ? "(unchanged)" : "(none)"));
      // Relies on secret_field leaving its own item as ImGui's last one.
      last_item(context, "secret", false);
    });
  });
}

void fingerprint_block(ServerForm& f, const PendingSecrets& pending, const ServerTestHooks& hooks,
                       const ServerListDrawContext& context) {
  // A fingerprint is present only after a test failed over the server's key or certificate, so the
  // block and its button stay hidden otherwise.
  if (!f.seen_fingerprint) return;
  bidi_label(tr(f.key_changed ? "Warning: this server's key is not the one confirmed before. Trust it only if the "
                                "server was really changed."
                              : "Check that this fingerprint matches the server's before trusting it:"));
  directional_row("fingerprint", [&](DirectionalArea& row) {
    row.item([&] {
      // The push and the pop below must test the same condition, or ImGui's font stack becomes
      // unbalanced.
      if (ui_fonts().mono != nullptr) ImGui::PushFont(ui_fonts().mono);
      ImGui::TextUnformatted(f.seen_fingerprint->c_str());
      if (ui_fonts().mono != nullptr) ImGui::PopFont();
    });
  });
  bool trust = false;
  directional_row("trust", [&](DirectionalArea& row) {
    trust = button(row, context, "trust", tr("Trust and test again"));
  });
  // Moves the fingerprint into the trusted field and starts a new test, so the block disappears
  // from the next frame until a test reports a fingerprint again.
  if (trust) trust_seen_fingerprint(f, pending, hooks);
}

// The owner's form must be open: it is dereferenced unchecked, and server_dialog tests it first.
// Returns the pressed button instead of acting on it, because `f` refers into the form that Save
// and Cancel destroy.
FormButton form_body(FormGrid& grid, ServerListOwner& owner, const ServerListDrawContext& context) {
  ServerForm& f = *owner.form;
  const ServerTestHooks hooks = resolved_hooks(context);
  FormButton pressed = FormButton::none;
  directional_scope("server_form", [&](DirectionalArea&) {
    form_grid(grid, f, context);
    if (f.protocol == ServerProtocol::Ftp) {
      small_label(tr("Plain FTP sends the password unencrypted: it is used only when the server is on a local "
                     "network or VPN."));
    }
    small_label(tr("The password is kept in the system's credential store, never in the settings file."));
    ImGui::Dummy(ImVec2(0, 4));
    directional_wrapped_row("test_row", [&](DirectionalArea& row) {
      // One test at a time. start_server_test does not refuse a second one; it would forget the
      // first one's answer.
      const bool idle = f.pending_test == nullptr;
      if (button(row, context, "test", tr("Test"), idle)) start_server_test(f, owner.pending, hooks);
      if (!f.status.empty()) small_label(f.status);
    });
    fingerprint_block(f, owner.pending, hooks, context);
    // The same condition as the last check in server_save_blocked_reason. It is shown here even
    // while an earlier field error is the reason given on the Save button.
    if (f.protocol == ServerProtocol::Sftp && f.trusted_fingerprint.empty()) {
      small_label(tr("Test the connection to confirm the server key before saving."));
    }
    directional_row("buttons", [&](DirectionalArea& row) {
      const std::string blocked = server_save_blocked_reason(f);  // the form is checked once a frame
      if (button(row, context, "save", tr("Save"), blocked.empty(), blocked))
        pressed = FormButton::save;
      if (button(row, context, "cancel", tr("Cancel"))) pressed = FormButton::cancel;
    });
  });
  return pressed;
}

}  // namespace

void server_dialog(ServerListOwner& owner, const ServerListDrawContext& context) {
  if (!owner.form) return;
  ServerForm& f = *owner.form;
  // Answers are taken before anything is drawn, so this frame already shows the new status, key
  // file or fingerprint.
  poll_server_test(f);
  take_key_file_answer(f);

  const ImGuiViewport* v = ImGui::GetMainViewport();
  // The 0.5 pivot puts the window's middle, not its corner, on the viewport's centre. Applied when
  // the window appears, so a user can drag it afterwards.
  ImGui::SetNextWindowPos(ImVec2(v->Pos.x + v->Size.x / 2, v->Pos.y + v->Size.y / 2), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  // 460 wide, or what the grid needs when that is more; as high as its
  // contents. The width is set (not fitted): the notes and the status wrap
  // at it.
  const ImGuiStyle& style = ImGui::GetStyle();
  FormGrid grid;  // its labels are measured once a frame, for the window's width and the rows
  // Label column, gap, field and padding on both sides. With labels 150 wide and padding 8 this is
  // 150 + 8 + 280 + 16 = 454, so 460 is used; labels 200 wide give 504.
  const float grid_width = grid.label_width() + 8.0f + kFieldWidth + 2 * style.WindowPadding.x;
  // A zero height lets ImGui fit the contents. It is set every frame because the rows and the
  // label widths can change while the form is open.
  ImGui::SetNextWindowSize(ImVec2(std::max(kWindowWidth, grid_width), 0.0f), ImGuiCond_Always);
  bool keep_open = true;
  FormButton pressed = FormButton::none;
  const std::string_view title = f.edited_path ? tr("Edit server") : tr("Add server");
  if (begin_floating_window("server_form", title, &keep_open,
                            ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
    // Pushed inside the window and popped before it ends, so the owner's windows keep their own
    // spacing. Its 8 is the gap counted in grid_width.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 6));
    pressed = form_body(grid, owner, context);
    ImGui::PopStyleVar();
  }
  end_floating_window();
  // Runs after the window has ended, when nothing drawn still needs the form; `f` must not be used
  // from here on. A refused save keeps the form open with the reason in its status.
  if (pressed == FormButton::save) {
    save_server_form_into(owner);
  } else if (!keep_open || pressed == FormButton::cancel) {
    // A test still running is not disturbed: its thread holds its own share of the answer slot,
    // and the answer is simply not read.
    owner.form.reset();
  }
}

void draw_server_list(ServerListOwner& owner, const ServerListDrawContext& context) {
  directional_scope("server_list", [&](DirectionalArea&) {
    strong_label(tr("Servers (SFTP, FTPS, FTP)"));
    // Remembered and applied after the loop: erasing here would shift the records while this row
    // still reads servers[i].
    std::optional<std::size_t> remove;
    for (std::size_t i = 0; i < owner.servers.size(); ++i) {
      // Each row repeats the same button ids, so the index keeps them apart.
      ImGui::PushID(static_cast<int>(i));
      const std::string index = std::to_string(i);
      directional_row("server_row", [&](DirectionalArea& row) {
        const ItemResponse remove_button =
            row.item([&] { return last_item(context, "remove:" + index, ImGui::SmallButton("\u2715##remove")); });
        if (remove_button.hovered) show_hover_text(tr("Remove"));
        if (remove_button.clicked) remove = i;
        const ItemResponse edit_button =
            row.item([&] { return last_item(context, "edit:" + index, ImGui::SmallButton("\u270E##edit")); });
        if (edit_button.hovered) show_hover_text(tr("Edit server"));
        // An open form stays as it is.
        if (edit_button.clicked) open_server_form_for_edit(owner, i);
        bidi_label(isolate_ltr(server_path_text(owner.servers[i])));
      });
      const std::string error = server_list_error_line(owner.servers[i]);
      if (!error.empty()) small_label(error);
      ImGui::PopID();
    }
    // An open form is unaffected, since it knows its record by path text and not by index. Saving
    // it afterwards adds the server again.
    if (remove) remove_server_at(owner, *remove);
    directional_row("add_row", [&](DirectionalArea& row) {
      // The model refuses a second form as well; disabling the button lets the user see why.
      if (button(row, context, "add_server", tr("Add server..."), !owner.form, tr("Finish the open server form first")))
        open_server_form_for_add(owner);
    });
    small_label(tr("Servers are listed again at start, with Refresh (F5) and every 24 hours."));
    if (!owner.notice.empty()) small_label(owner.notice);
  });
}

}  // namespace nv
