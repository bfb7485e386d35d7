#pragma once
// When the splash card shows, fades and ends: plain rules over instants that
// the caller supplies, so they are tested with a made-up clock.
//
// The card shows at full opacity from its first frame until 1.4 s later, then
// fades out over 0.35 s and is done. A click or key press before the automatic
// fade starts the fade at once; later input changes nothing.
//
// Thread safety: plain values; no shared state.

#include <chrono>
#include <optional>

namespace nv::kit {

using SplashClock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kSplashFadeDelay{1400};
inline constexpr std::chrono::milliseconds kSplashFadeLength{350};

// Whether the value of NV_NO_SPLASH switches the splash off: any non-empty
// value other than the single character "0". Unset (null) leaves it on.
bool splash_switched_off(const char* no_splash_value);

struct SplashTiming {
  std::optional<SplashClock::time_point> start;    // the first frame
  std::optional<SplashClock::time_point> dismiss;  // the click or key that asked for the fade
  bool done = false;

  // One frame at `now`: the card's opacity (1 while waiting, falling to 0 while
  // fading), or none once the fade has ended (then `done` is set). The first
  // call sets `start`.
  std::optional<float> frame_opacity(SplashClock::time_point now);

  // A click or key press at `now`: starts the fade when it comes before the
  // automatic one and no earlier input did.
  void note_input(SplashClock::time_point now);

  // Seconds since the first frame (0 before it).
  double seconds_shown(SplashClock::time_point now) const;
};

}  // namespace nv::kit
