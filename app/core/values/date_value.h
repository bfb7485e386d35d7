#pragma once
// Values of the "dm:" and "datemodified:" functions: calendar dates, months,
// years, date keywords, ranges and comparisons, each turned into Unix seconds
// at local midnight in the time zone that TZ (or the system) sets.
//
//   dm:2024        1 Jan 2024 .. 1 Jan 2025     dm:>2024    from 1 Jan 2025 on
//   dm:05/2024     May 2024                     dm:<=2024   before 1 Jan 2025
//   dm:15.05.2024  that day                     dm:2023..2024  both years
//   dm:today, yesterday, thisweek (from Monday), thismonth, thisyear, lastyear
//
// All arithmetic is 64-bit. A date that the C library cannot convert (a year
// past what `struct tm` holds, say) makes the value invalid instead of
// wrapping around.
//
// Thread safety: the functions read the process's time zone and clock; they
// may run on any thread, but changing TZ while they run is the caller's fault
// (as with localtime_r itself).

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/values/comparison.h"

namespace nv {

// A day of the proleptic Gregorian calendar. Fields may be out of range in
// a value the caller built; `is_valid_date` tells.
struct CivilDate {
  std::int64_t year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..days in that month

  bool operator==(const CivilDate&) const = default;
};

bool is_valid_date(const CivilDate& date);

// Days since 1970-01-01 of a valid date, and back.
std::int64_t days_from_civil(const CivilDate& date);
CivilDate civil_from_days(std::int64_t days);

// The Unix time of 00:00 of `date` in the local time zone. When midnight
// occurs twice that day the earlier instant is taken; when it does not occur
// (a daylight-saving gap at midnight) the date's midnight read as UTC is
// taken. None when the date is invalid or lies outside what the C library's
// time conversion supports.
std::optional<std::int64_t> local_midnight_timestamp(const CivilDate& date);

// A half-open span of Unix seconds [start, end).
struct DateSpan {
  std::int64_t start = 0;
  std::int64_t end = 0;

  bool operator==(const DateSpan&) const = default;
};

// One date text: a keyword (today, yesterday, thisweek, thismonth, thisyear,
// lastyear; ASCII case ignored), a year of 1601 or later, a month (2024-05,
// 05/2024), or a day (2024-05-15, 15.05.2024, 15/05/2024). Keywords count from
// `today`, the caller's current local date. None when the text is no date,
// the calendar lacks the date, or a boundary cannot be converted.
std::optional<DateSpan> parse_date_range_on(std::string_view text, const CivilDate& today);

// As above, with the current local date read from the clock at every call.
std::optional<DateSpan> parse_date_range(std::string_view text);

// The current local date.
CivilDate local_today();

// The whole value of "dm:": ">=" X (from the start of X on), "<=" X (before
// the end of X), "<" X (before the start of X), ">" X (from the end of X on),
// "A..B" (start of A to end of B), or one date; "=" in front is ignored. None
// when a date does not parse: the term then matches nothing.
std::optional<Comparison> parse_date_filter_on(std::string_view value, const CivilDate& today);
std::optional<Comparison> parse_date_filter(std::string_view value);

}  // namespace nv
