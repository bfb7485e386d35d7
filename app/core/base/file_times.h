#pragma once
// File times as the index stores them: whole Unix seconds, kMissingTime
// (missing_time.h) when none could be read.

#include <cstdint>
#include <ctime>

#include "core/base/missing_time.h"

namespace nv {

// A file time in whole seconds, truncated toward zero (-1.5 s is -1, as the
// seconds of a duration are): the one rule for every time a listing, a scan
// or a relisting stores, so they agree on times before 1970 too.
constexpr std::int64_t whole_seconds(const struct timespec& t) {
  std::int64_t s = t.tv_sec;
  if (s < 0 && t.tv_nsec > 0) s += 1;
  return s;
}

}  // namespace nv
