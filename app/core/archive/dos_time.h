#pragma once
// Times as compressed files store them: DOS date and time fields (zip, RAR 4)
// in the system's local time zone, and Windows FILETIME (7z, RAR 5).
//
// Pure apart from reading the process's time zone; callable from any thread.
// A change of TZ takes effect after tzset().

#include <cstdint>

namespace nv {

// A DOS date (bits 15..9 year since 1980, 8..5 month, 4..0 day) and time
// (bits 15..11 hour, 10..5 minute, 4..0 seconds / 2) read as local time, in
// Unix seconds. kMissingMemberTime when the date is no calendar date, the hour
// is past 23, the minute past 59, or the local time does not exist (skipped by
// a clock change); a local time that occurs twice gives the earlier instant.
// Seconds past 59 count as 59.
std::int64_t dos_datetime_to_unix(std::uint16_t date, std::uint16_t time);

// 100-nanosecond units since 1601-01-01 to Unix seconds (unsigned division,
// then 11,644,473,600 subtracted); 0 means missing (kMissingMemberTime).
std::int64_t filetime_to_unix(std::uint64_t filetime);

}  // namespace nv
