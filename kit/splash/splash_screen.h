#pragma once
// The splash overlay: a branded start card that covers the window during the
// first frames while the host loads behind it.
//
// The host builds it once from five texts, optionally gives it a logo painter,
// and calls `show` once per frame until it returns false, then drops it. The
// card fades out by itself 1.4 s after its first frame, or at once on a click
// or key press; the fade takes 0.35 s. NV_NO_SPLASH set to anything but "" or
// "0" switches it off altogether (the first `show` returns false). The host
// may also drop it earlier by its own rules.
//
// Thread safety: GUI thread only. The splash owns copies of its texts; the
// logo painter is shared with the host.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <imgui.h>

#include "kit/splash/splash_timing.h"

namespace nv::kit {

struct SplashConfig {
  std::string product_name;  // title under the logo, 34 points
  std::string version;       // "Version " + this, 13 points
  std::string stage_label;   // pill right of the title, 13 points; none when empty
  std::string tagline;       // under the title, 16 points
  std::string footer;        // bottom line, 12 points
};

// Logo kinds.
inline constexpr std::uint8_t kSplashHostLogo = 1;
inline constexpr std::uint8_t kSplashBuiltInMark = 2;

// What a host's logo painter is given each frame.
struct SplashLogoRequest {
  ImDrawList* painter = nullptr;
  const SplashConfig* texts = nullptr;
  ImVec2 window_min, window_max;
  double seconds_shown = 0.0;  // since the first frame
  double fade_delay = 1.4;     // seconds before the automatic fade
  float opacity = 1.0f;        // 0..1
  std::uint8_t logo_kind = kSplashHostLogo;
};

struct SplashRect {
  ImVec2 min, max;
};

// Paints the host's logo and the product name; returns the rectangle of the
// product name it painted.
using SplashLogoPainter = std::function<SplashRect(const SplashLogoRequest&)>;

class SplashScreen {
 public:
  using Clock = std::function<SplashClock::time_point()>;

  // Reads NV_NO_SPLASH now; uses the steady clock.
  explicit SplashScreen(SplashConfig config);
  // The same with the switch value and the clock given (tests).
  SplashScreen(SplashConfig config, const char* no_splash_value, Clock clock);

  // Gives the card the host's logo (kind 1 when the host's icon was loaded).
  SplashScreen& with_logo(std::shared_ptr<SplashLogoPainter> painter, std::uint8_t kind);

  // How the card asks the host for another frame while it shows (the fade
  // must run on even when nothing else happens). Called once per shown frame.
  void set_frame_request(std::function<void()> request) { request_frame_ = std::move(request); }

  // Paints the card for this frame over the current window and handles its
  // click and key dismissal. Returns true while it shows, false once it is done
  // or switched off; a done splash never paints again.
  bool show();

  // The timing part of `show` without painting: the opacity of this frame, or
  // none when done.
  std::optional<float> begin_frame();
  // A click on the card or a key press in this frame.
  void note_input();

  bool done() const { return timing_.done; }
  const SplashConfig& config() const { return config_; }
  std::uint8_t logo_kind() const { return logo_kind_; }
  const SplashTiming& timing() const { return timing_; }

 private:
  SplashConfig config_;
  Clock clock_;
  SplashTiming timing_;
  std::shared_ptr<SplashLogoPainter> logo_;
  std::uint8_t logo_kind_ = kSplashBuiltInMark;
  std::function<void()> request_frame_;
};

// Colours of the card at opacity `a`: every channel of the colour kept, the
// alpha 255 × a rounded (add 0.5, clamp to 0..255, truncate). The toolkit
// blends with straight alpha, so this is the same look as the premultiplied
// colour with every channel scaled by a.
ImU32 splash_colour(int r, int g, int b, float a);

struct SplashColours {
  ImU32 background, primary, secondary, accent, on_accent;
};
SplashColours splash_colours(bool dark, float a);

// Whether the toolkit's current style counts as dark (its window background is
// darker than middle grey).
bool style_is_dark(const ImGuiStyle& style);

// Where the parts of the card go, from the window and the measured texts.
struct SplashCardPlan {
  SplashRect mark;                // the built-in "Nv" box
  ImVec2 builtin_title_centre;    // product name under the box
  std::optional<SplashRect> pill; // stage label pill, when there is a label
  ImVec2 pill_label_pos;          // top-left of the label inside the pill
  ImVec2 tagline_centre, version_centre, family_centre, footer_centre;
};
// `title` is the rectangle of the product name (from the built-in mark or the
// host's painter); `stage_label_size` is the measured stage label, if any.
SplashCardPlan plan_splash_card(ImVec2 window_min, ImVec2 window_max, SplashRect title,
                                std::optional<ImVec2> stage_label_size);
// The built-in mark's box alone (needed before the title is known).
SplashRect splash_mark_box(ImVec2 window_min, ImVec2 window_max);

}  // namespace nv::kit
