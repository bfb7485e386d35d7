/*
 * Turns date texts into half-open spans of Unix seconds, and those spans into comparisons. A
 * filter value first sheds its operator or is split at "..", then each date text is tried as a
 * keyword and after that as a numeric date. Both routes build civil dates and end in span_of,
 * which converts each boundary to local midnight on its own. A failure at any step passes up as
 * none. The current date is handed down as a parameter, so both ends of one range see the same
 * today.
 */
#include "core/values/date_value.h"

#include <climits>
#include <ctime>
#include <string>
#include <vector>

#include "core/values/value_text.h"

namespace nv {
namespace {

bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `month` must be 1..12, since it indexes the table.
int days_in_month(std::int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// Floor division for the negative years of the calendar arithmetic.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  // Division in C++ truncates toward zero, so -1 / 400 gives 0; the correction makes it -1, which
  // keeps the remainders taken from it non-negative.
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::optional<std::int64_t> mktime_checked(const CivilDate& date, int isdst) {
  std::int64_t tm_year = date.year - 1900;
  // Checked before the narrowing cast, so a year that does not fit is refused instead of wrapping.
  if (tm_year < INT_MIN || tm_year > INT_MAX) return std::nullopt;
  std::tm tm{};
  tm.tm_year = static_cast<int>(tm_year);
  tm.tm_mon = date.month - 1;
  tm.tm_mday = date.day;
  tm.tm_isdst = isdst;
  // mktime's failure value -1 is also a real instant (one second before
  // 1970 UTC); a weekday it did not fill in tells the two apart.
  tm.tm_wday = -1;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1) && tm.tm_wday == -1) return std::nullopt;
  return static_cast<std::int64_t>(t);
}

// Whether instant `t` reads as 00:00:00 of `date` on the local clock; none
// when the local clock cannot show `t` at all.
std::optional<bool> is_local_midnight_of(std::int64_t t, const CivilDate& date) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  if (localtime_r(&tt, &tm) == nullptr) return std::nullopt;
  return tm.tm_hour == 0 && tm.tm_min == 0 && tm.tm_sec == 0 &&
         static_cast<std::int64_t>(tm.tm_year) + 1900 == date.year && tm.tm_mon + 1 == date.month &&
         tm.tm_mday == date.day;
}

// Going through the day count carries over month and year ends, and `n` may be negative.
CivilDate add_days(const CivilDate& date, std::int64_t n) { return civil_from_days(days_from_civil(date) + n); }

CivilDate first_of_next_month(std::int64_t year, int month) {
  return month == 12 ? CivilDate{year + 1, 1, 1} : CivilDate{year, month + 1, 1};
}

// Monday = 0 .. Sunday = 6; 1970-01-01 was a Thursday.
int weekday_from_monday(const CivilDate& date) {
  std::int64_t d = days_from_civil(date);
  // The +3 puts day 0 on Thursday. The second +7 and % 7 repair negative remainders: day -4 gives
  // -1, then 6, a Sunday.
  return static_cast<int>(((d + 3) % 7 + 7) % 7);
}

// Converting both boundaries, rather than adding 86400 per day, lets a day with a clock change
// last 23 or 25 hours.
std::optional<DateSpan> span_of(const CivilDate& from, const CivilDate& to) {
  auto start = local_midnight_timestamp(from);
  auto end = local_midnight_timestamp(to);
  if (!start || !end) return std::nullopt;
  return DateSpan{*start, *end};
}

std::optional<DateSpan> keyword_span(std::string_view word, const CivilDate& today) {
  if (word == "today") return span_of(today, add_days(today, 1));
  if (word == "yesterday") return span_of(add_days(today, -1), today);
  if (word == "thisweek") {
    // On Thursday 2024-05-16 the weekday is 3, so the week runs from 2024-05-13 up to 2024-05-20.
    CivilDate monday = add_days(today, -weekday_from_monday(today));
    return span_of(monday, add_days(monday, 7));
  }
  if (word == "thismonth") return span_of({today.year, today.month, 1}, first_of_next_month(today.year, today.month));
  if (word == "thisyear") return span_of({today.year, 1, 1}, {today.year + 1, 1, 1});
  if (word == "lastyear") return span_of({today.year - 1, 1, 1}, {today.year, 1, 1});
  return std::nullopt;
}

// A piece of a numeric date: decimal digits with an optional leading "+",
// fitting in 32 signed bits.
std::optional<std::int64_t> parse_piece(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    // Testing after each digit keeps `v` small enough that the next multiplication cannot overflow
    // 64 bits.
    if (v > INT_MAX) return std::nullopt;
  }
  return v;
}

std::optional<DateSpan> numeric_span(std::string_view s) {
  std::vector<std::int64_t> n;
  size_t begin = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    // The end of the text closes the last piece just as a separator does. An empty piece, as in
    // "2024-" or an empty text, fails in parse_piece.
    if (i == s.size() || s[i] == '-' || s[i] == '/' || s[i] == '.') {
      auto v = parse_piece(s.substr(begin, i - begin));
      if (!v) return std::nullopt;
      n.push_back(*v);
      begin = i + 1;
    }
  }
  auto month_span = [](std::int64_t year, std::int64_t month) -> std::optional<DateSpan> {
    if (month < 1 || month > 12) return std::nullopt;
    int m = static_cast<int>(month);
    return span_of({year, m, 1}, first_of_next_month(year, m));
  };
  switch (n.size()) {
    case 1:
      if (n[0] < 1601) return std::nullopt;
      return span_of({n[0], 1, 1}, {n[0] + 1, 1, 1});
    case 2:
      // A first number below 32 cannot be the year here, so "05/2024" and "2024-05" both give May
      // 2024.
      return n[0] < 32 ? month_span(n[1], n[0]) : month_span(n[0], n[1]);
    case 3: {
      // The same test tells "15.05.2024" from "2024-05-15"; the month is in the middle either way.
      bool day_first = n[0] < 32;
      std::int64_t y = day_first ? n[2] : n[0], m = n[1], d = day_first ? n[0] : n[2];
      if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
      CivilDate date{y, static_cast<int>(m), static_cast<int>(d)};
      // "31.04.2024" passes the rough check above and is refused here, before add_days does
      // arithmetic that expects a valid date.
      if (!is_valid_date(date)) return std::nullopt;
      return span_of(date, add_days(date, 1));
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

bool is_valid_date(const CivilDate& date) {
  // The month is tested first because days_in_month must not be called with one outside its table.
  return date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= days_in_month(date.year, date.month);
}

// Howard Hinnant's days-from-civil, in 64 bits so that every year a 32-bit
// date piece can name stays exact.
std::int64_t days_from_civil(const CivilDate& date) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last. An era is 400 years, or 146097 days. For 1970-01-01, y is 1969, era 4, yoe 369, mp
  // 10, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
  std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  std::int64_t era = floor_div(y, 400);
  std::int64_t yoe = y - era * 400;
  std::int64_t mp = (date.month + 9) % 12;
  std::int64_t doy = (153 * mp + 2) / 5 + date.day - 1;
  std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate civil_from_days(std::int64_t days) {
  std::int64_t z = days + 719468;
  std::int64_t era = floor_div(z, 146097);
  std::int64_t doe = z - era * 146097;
  // The corrections take out the leap days before dividing by 365. Day 0 has doe 135080, which
  // gives yoe 369, doy 306 and mp 10, hence 1 January; the last line adds the year back for
  // January and February.
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

std::optional<std::int64_t> local_midnight_timestamp(const CivilDate& date) {
  if (!is_valid_date(date)) return std::nullopt;
  // Ask for midnight as standard time and as daylight-saving time, keep the
  // answers that really read as that midnight, and take the earlier. Asking
  // with tm_isdst = -1 would leave the choice between two midnights to the
  // C library.
  std::optional<std::int64_t> best;
  bool converted = false;
  for (int isdst : {0, 1}) {
    auto t = mktime_checked(date, isdst);
    if (!t) continue;
    // A flag not in force on that date can yield an instant an hour off, such as 23:00 of the day
    // before, so each answer is read back before it counts.
    auto midnight = is_local_midnight_of(*t, date);
    if (!midnight) continue;
    converted = true;
    if (*midnight && (!best || *t < *best)) best = t;
  }
  if (best) return best;
  // Separates a date the C library cannot convert from one whose candidates were readable but not
  // midnight.
  if (!converted) return std::nullopt;
  // Midnight falls into a gap; the day's midnight read as UTC stands in.
  return days_from_civil(date) * 86400;
}

CivilDate local_today() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // localtime_r, unlike mktime, need not look at TZ itself, so the zone is loaded first.
  tzset();
  // Without a local reading, the UTC date stands in.
  if (localtime_r(&now, &tm) == nullptr) return civil_from_days(static_cast<std::int64_t>(now) / 86400);
  return {static_cast<std::int64_t>(tm.tm_year) + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::optional<DateSpan> parse_date_range_on(std::string_view text, const CivilDate& today) {
  std::string s = to_ascii_lower(trim_white_space(text));
  // A keyword whose span cannot be converted also falls through, and numeric_span then refuses its
  // letters.
  if (auto span = keyword_span(s, today)) return span;
  return numeric_span(s);
}

std::optional<DateSpan> parse_date_range(std::string_view text) { return parse_date_range_on(text, local_today()); }

std::optional<Comparison> parse_date_filter_on(std::string_view value, const CivilDate& today) {
  std::string_view s = trim_white_space(value);
  auto range = [&](std::string_view x) { return parse_date_range_on(x, today); };

  // The two-character operators are tried first; "<" would otherwise match "<=2024" and leave
  // "=2024", which is no date.
  if (consume_prefix(s, ">=")) {
    auto r = range(s);
    if (!r) return std::nullopt;
    return Comparison{CompareOp::AtLeast, r->start, 0};
  }
  if (consume_prefix(s, "<=")) {
    auto r = range(s);
    if (!r) return std::nullopt;
    // Comparisons act on whole periods, so "<=" and ">" use the span's end, while ">=" and "<" use
    // its start.
    return Comparison{CompareOp::Less, r->end, 0};
  }
  if (consume_prefix(s, "<")) {
    auto r = range(s);
    if (!r) return std::nullopt;
    return Comparison{CompareOp::Less, r->start, 0};
  }
  if (consume_prefix(s, ">")) {
    auto r = range(s);
    if (!r) return std::nullopt;
    return Comparison{CompareOp::AtLeast, r->end, 0};
  }
  consume_prefix(s, "=");

  // Single dots inside a date do not match, so "15.05.2024..20.05.2024" splits between the two
  // dates. A missing side makes the value none.
  size_t dots = s.find("..");
  if (dots != std::string_view::npos) {
    auto a = range(s.substr(0, dots));
    auto b = range(s.substr(dots + 2));
    if (!a || !b) return std::nullopt;
    // With the ends reversed, as in "2024..2023", the lower bound is not below the upper one and
    // nothing matches.
    return Comparison{CompareOp::InRange, a->start, b->end};
  }
  auto r = range(s);
  if (!r) return std::nullopt;
  return Comparison{CompareOp::InRange, r->start, r->end};
}

std::optional<Comparison> parse_date_filter(std::string_view value) {
  return parse_date_filter_on(value, local_today());
}

}  // namespace nv
