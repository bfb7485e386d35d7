/*
 * Builds the sample state named by a word and draws it on each call until it is dismissed.
 * make_screen_samples fills in the one member that fits the word, or gives null when none does.
 * draw_screen_samples then draws whatever is filled in and clears the second window, the box and
 * the splash when they end. The second window is only marked as wanted at first and is opened by
 * the first draw.
 */
#include "ui/state/screen_samples.h"

#include <cstdio>
#include <utility>

#include <imgui.h>

#include "core/base/translate.h"
#include "core/base/version.h"
#include "ui/i18n/language.h"
#include "ui/i18n/tr.h"
#include "ui/shell/splash_logo.h"
#include "ui/state/window_state.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/labels_sample.h"

namespace nv {

namespace {

// The words are compared in full with the requested one, so a new icon sample needs only a new
// pair here.
constexpr std::pair<const char*, kit::MessageIcon> kBoxIcons[] = {
    {"message-information", kit::MessageIcon::Information}, {"message-warning", kit::MessageIcon::Warning},
    {"message-error", kit::MessageIcon::Error},             {"message-question", kit::MessageIcon::Question},
    {"message-success", kit::MessageIcon::Success},         {"message-app-badge", kit::MessageIcon::AppBadge}};

void draw_second_window(ScreenSamples& s) {
  if (!s.second_window) {
    auto opened = NativeWindow::open({.title = std::string(kDisplayName), .width = 480, .height = 320});
    // Runs on the first draw that finds no window. A failure clears the wanted flag, otherwise
    // every later draw would try again and print the error again.
    if (!opened) {
      std::fprintf(stderr, "Could not open a second window: %s\n", opened.error().c_str());
      s.second_window_wanted = false;
      return;
    }
    s.second_window = std::move(*opened);
  }
  s.second_window->frame([] {
    ImGui::TextUnformatted(kDisplayName);
    ImGui::TextUnformatted(kVersionText);
    ImGui::Separator();
    ImGui::TextUnformatted("Latin Ä é ß · Ελληνικά · Кириллица");
    bidi_label(tr("Search file and folder names on your drives."));
  });
  // Checked after the frame is done, since the reset destroys the window. Clearing the flag as
  // well keeps the next draw from opening a new one.
  if (s.second_window->close_requested()) {
    s.second_window.reset();
    s.second_window_wanted = false;
  }
}

}  // namespace

std::unique_ptr<ScreenSamples> make_screen_samples(const WindowState& window, const std::string& show) {
  auto s = std::make_unique<ScreenSamples>();
  s->show = show;
  if (show == "native-window") {
    s->second_window_wanted = true;
  } else if (show == "splash") {
    // A clock that stands still keeps the card at full opacity.
    const auto frozen = kit::SplashClock::now();
    s->splash.emplace(kit::SplashConfig{kDisplayName, kVersionText, tr_key("Beta"),
                                        std::string(tr("Search file and folder names on your drives.")), ""},
                      nullptr, [frozen] { return frozen; });
    // Without an icon texture the card keeps no logo painter from here.
    if (window.icon_texture) {
      s->splash->with_logo(
          std::make_shared<kit::SplashLogoPainter>(splash_logo_callback(window.icon_texture->id())),
          kit::kSplashHostLogo);
    }
  } else if ((s->server_form = make_server_form_sample(show))) {
  } else if (show != "text-sample") {
    // Stays false when no word in the table matches, which makes the whole call give null.
    // "text-sample" skips this branch and returns a state with only its name set, which is all
    // that drawing it needs.
    bool box = false;
    for (const auto& [word, icon] : kBoxIcons) {
      if (show != word) continue;
      box = true;
      s->box.emplace(icon, tr("Exclude source root?"),
                     tr_format("Excluding {path} hides an entire source. Continue?", {{"path", isolate_ltr("/home")}}),
                     std::vector<kit::MessageButton>{{std::string(tr("OK")), kit::ButtonKind::Accept},
                                                     {std::string(tr("Cancel")), kit::ButtonKind::Cancel}});
      s->box->default_button = 1;
      s->box->left_to_right = !ui_is_right_to_left();
    }
    if (!box) return nullptr;
  }
  return s;
}

void draw_screen_samples(ScreenSamples& s) {
  if (s.show == "text-sample") {
    // The page is inset from the work area by 20 at each side, 90 at the top and 60 at the bottom:
    // an 800 by 600 area at the origin gives (20, 90) to (780, 540).
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    draw_text_layer_sample(ImVec2(vp->WorkPos.x + 20, vp->WorkPos.y + 90),
                           ImVec2(vp->WorkPos.x + vp->WorkSize.x - 20, vp->WorkPos.y + vp->WorkSize.y - 60));
  }
  if (s.second_window_wanted) draw_second_window(s);
  if (s.server_form) draw_server_form_sample(*s.server_form);
  // Box and splash are drawn by the same call that reports their end, so each disappears from the
  // next draw on.
  if (s.box && s.box->show().chosen()) s.box.reset();
  if (s.splash && !s.splash->show()) s.splash.reset();
}

}  // namespace nv
