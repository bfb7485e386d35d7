#include "ui/i18n/dates.h"

#include <ctime>

#include <fmt/format.h>

namespace nv {
namespace {

// Days from 1970-01-01 to the given proleptic Gregorian date (H. Hinnant's
// days_from_civil), for the range check without overflow.
constexpr std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

constexpr std::int64_t kFirstDay = days_from_civil(-262143, 1, 1);
constexpr std::int64_t kLastDay = days_from_civil(262142, 12, 31);

}  // namespace

std::string format_date_time(std::int64_t unix_seconds) {
  if (unix_seconds == kMissingTime) return {};
  // Floored division: a negative time lands on the day before.
  std::int64_t days = unix_seconds / 86400;
  if (unix_seconds % 86400 < 0) --days;
  if (days < kFirstDay || days > kLastDay) return {};

  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return {};
  // strftime's %Y would print years below 1000 without padding and has no fixed
  // form for negative years, so the fields are formatted here.
  long long year = static_cast<long long>(local.tm_year) + 1900;
  return fmt::format("{}{:04}-{:02}-{:02} {:02}:{:02}", year < 0 ? "-" : "", year < 0 ? -year : year,
                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
}

}  // namespace nv
