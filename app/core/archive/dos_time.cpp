#include "core/archive/dos_time.h"

#include <time.h>

#include "core/archive/archive_member.h"

namespace nv {

namespace {

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// The local zone's offset from UTC (seconds east) at instant t.
long offset_at(time_t t) {
  struct tm tm {};
  if (::localtime_r(&t, &tm) == nullptr) return 0;
  return tm.tm_gmtoff;
}

}  // namespace

std::int64_t dos_datetime_to_unix(std::uint16_t date, std::uint16_t time) {
  const int year = 1980 + (date >> 9);
  const int month = (date >> 5) & 0x0F;
  const int day = date & 0x1F;
  const int hour = time >> 11;
  const int minute = (time >> 5) & 0x3F;
  int second = (time & 0x1F) * 2;
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return kMissingMemberTime;
  if (hour > 23 || minute > 59) return kMissingMemberTime;
  if (second > 59) second = 59;

  struct tm fields {};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // The wall-clock reading as if it were UTC; the instant we want is that
  // minus the offset in force at the instant itself. mktime() would do this
  // too, but what it makes of a skipped or repeated hour is not pinned down,
  // so the candidates are the offsets in force a day either side (zones do
  // not change twice within a day) and each is kept only when it holds.
  const time_t wall = ::timegm(&fields);
  const long before = offset_at(wall - 86400);
  const long after = offset_at(wall + 86400);
  std::int64_t best = kMissingMemberTime;
  for (long off : {before, after}) {
    const time_t t = wall - off;
    if (offset_at(t) != off) continue;
    if (best == kMissingMemberTime || t < best) best = t;
    if (before == after) break;
  }
  return best;
}

std::int64_t filetime_to_unix(std::uint64_t filetime) {
  if (filetime == 0) return kMissingMemberTime;
  return static_cast<std::int64_t>(filetime / 10000000u) - 11644473600;
}

}  // namespace nv
