#pragma once
// Modification dates as the results table and the preview show them.
// Pure apart from reading the system's time-zone database; any thread.

#include <cstdint>
#include <string>

#include "core/base/missing_time.h"  // kMissingTime: no time known

namespace nv {

// The local date and time of `unix_seconds` as "%Y-%m-%d %H:%M" (no seconds), in
// the system's time zone with its offset at that instant (daylight saving too).
// The missing time, or an instant outside the years -262143..262142, gives "".
std::string format_date_time(std::int64_t unix_seconds);

}  // namespace nv
