/*
 * Turns the caller's instants into an opacity: the first frame sets the start, and an early input
 * replaces the automatic fade time.
 */
#include "kit/splash/splash_timing.h"

#include <cstring>

namespace nv::kit {

bool splash_switched_off(const char* no_splash_value) {
  return no_splash_value != nullptr && no_splash_value[0] != '\0' && std::strcmp(no_splash_value, "0") != 0;
}

std::optional<float> SplashTiming::frame_opacity(SplashClock::time_point now) {
  if (done) return std::nullopt;
  if (!start) start = now;
  const SplashClock::time_point fade_start = dismiss ? *dismiss : *start + kSplashFadeDelay;
  if (now < fade_start) return 1.0f;
  // With a dismissal at 0.5 s, a frame at 0.675 s gives t = 0.175 / 0.35 = 0.5 and opacity 0.5.
  const double t = std::chrono::duration<double>(now - fade_start).count() /
                   std::chrono::duration<double>(kSplashFadeLength).count();
  if (t >= 1.0) {
    done = true;
    return std::nullopt;
  }
  return static_cast<float>(1.0 - t);
}

void SplashTiming::note_input(SplashClock::time_point now) {
  // Input before the first frame is ignored, as is a second dismissal, which would otherwise
  // restart the fade.
  if (dismiss || !start) return;
  if (now < *start + kSplashFadeDelay) dismiss = now;
}

double SplashTiming::seconds_shown(SplashClock::time_point now) const {
  return start ? std::chrono::duration<double>(now - *start).count() : 0.0;
}

}  // namespace nv::kit
