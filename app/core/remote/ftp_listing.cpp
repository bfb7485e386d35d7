/*
 * Turns one line of an FTP folder listing into a RemoteEntry, or into nothing when its shape or
 * name does not fit. MLSD lines are split by hand into facts and a name, while LIST lines are cut
 * up by regular expressions; in both cases the date pieces end in utc_seconds and the name must
 * pass dropped_name. An unreadable size or date does not lose the entry: it falls back to 0 or
 * kMissingTime. The only state kept between calls is the compiled patterns, each built on first
 * use.
 */
#include "core/remote/ftp_listing.h"

#include <re2/re2.h>

#include <array>
#include <chrono>
#include <string>

#include "core/base/text.h"

namespace nv {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Unsigned decimal with an optional "+"; nullopt for anything else or past 64 bits.
std::optional<std::uint64_t> parse_u64(std::string_view s, bool allow_plus) {
  if (allow_plus && !s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (!is_digit(c)) return std::nullopt;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, because unsigned overflow would wrap silently into a small,
    // believable size. The division by 10 asks whether v * 10 + d still fits in 64 bits.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// Checks neither for digits nor for overflow, so callers must pass text already known to be digits
// and short; here that is at most four, by the patterns or by the length test in read_modify.
int parse_int(std::string_view digits) {
  int v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

// Unix seconds of a UTC date and time; nullopt when it is not a calendar date
// or a time of day.
std::optional<std::int64_t> utc_seconds(int year, int month, int day, int hour, int minute, int second) {
  using namespace std::chrono;
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  // Second 60 is let through for leap seconds and simply runs into the next minute: 23:59:60 gives
  // the same value as 00:00:00 of the following day.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60) return std::nullopt;
  const year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                           std::chrono::day{static_cast<unsigned>(day)}};
  // The range tests above still pass days such as 30 February; this is where the length of the
  // month and leap years count.
  if (!ymd.ok()) return std::nullopt;
  const std::int64_t days = sys_days(ymd).time_since_epoch().count();
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

// An entry's name must be a single path component, so a separator or a dot name is refused here
// for both listing formats.
bool dropped_name(std::string_view name) {
  return name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos;
}

std::int64_t read_modify(std::string_view value) {
  // Without a "." find gives npos and substr keeps the whole value, so "20240131120000" and
  // "20240131120000.5" both leave 14 characters.
  value = value.substr(0, value.find('.'));
  if (value.size() != 14) return kMissingTime;
  for (char c : value)
    if (!is_digit(c)) return kMissingTime;
  auto t = utc_seconds(parse_int(value.substr(0, 4)), parse_int(value.substr(4, 2)), parse_int(value.substr(6, 2)),
                       parse_int(value.substr(8, 2)), parse_int(value.substr(10, 2)), parse_int(value.substr(12, 2)));
  return t ? *t : kMissingTime;
}

// 1..12 for an English month name or its first three letters, any case.
int month_number(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kNames = {"january", "february", "march",     "april",
                                                              "may",     "june",     "july",      "august",
                                                              "september", "october", "november", "december"};
  const std::string lower = to_ascii_lower(text);
  for (size_t i = 0; i < kNames.size(); ++i) {
    // Only the full name or exactly three letters match: "Sep" and "september" give 9, "Sept"
    // gives 0 and so a missing time.
    if (lower == kNames[i] || lower == kNames[i].substr(0, 3)) return static_cast<int>(i) + 1;
  }
  return 0;
}

int year_of(std::int64_t unix_seconds) {
  using namespace std::chrono;
  // Rounds towards minus infinity, where plain division would round towards zero. For -1 this is
  // (-1 - 86399) / 86400 = -1, the last day of 1969; plain division would give day 0, in 1970.
  const sys_days day{days{unix_seconds >= 0 ? unix_seconds / 86400 : (unix_seconds - 86399) / 86400}};
  return static_cast<int>(year_month_day{day}.year());
}

// Patterns read bytes, not UTF-8: a name in another encoding is still a name.
RE2::Options latin1() {
  RE2::Options o;
  o.set_encoding(RE2::Options::EncodingLatin1);
  o.set_log_errors(false);
  return o;
}

// The groups are kind, permissions, links, owner, group, size, date and name, in the order
// parse_list_line receives them. The name comes last and takes the rest of the line, so it may
// contain spaces.
const RE2& unix_shape() {
  static const RE2 re(
      R"(^([\-ld])([\-rwxsStT]{9})\s+(\d+)\s+([^ ]+)\s+([^ ]+)\s+(\d+)\s+([^ ]+\s+\d{1,2}\s+(?:\d{1,2}:\d{1,2}|\d{4}))\s+(.+)$)",
      latin1());
  return re;
}

// Either the hour and minute groups or the year group take part in a match; those left out come
// back as empty strings, which is how unix_list_date tells the two forms apart.
const RE2& unix_date() {
  static const RE2 re(R"(^([^ ]+)\s+(\d{1,2})\s+(?:(\d{1,2}):(\d{1,2})|(\d{4}))$)", latin1());
  return re;
}

// Both the folder mark and the digits are optional, so one pattern covers "<DIR>  Reports" as well
// as "1,234 a.txt".
const RE2& dos_shape() {
  static const RE2 re(R"(^(\d{2}\-\d{2}\-\d{2}\s+\d{2}:\d{2}\s*[AP]M)\s+(<DIR>)?([\d,]*)\s+(.+)$)", latin1());
  return re;
}

const RE2& dos_date() {
  static const RE2 re(R"(^(\d{2})\-(\d{2})\-(\d{2})\s+(\d{2}):(\d{2})\s*([AP])M$)", latin1());
  return re;
}

// "Jan 31 2024" or "Jan 31 23:59" (the year from `now`).
std::int64_t unix_list_date(std::string_view text, std::int64_t now) {
  std::string month_text, day, hour, minute, year_text;
  if (!RE2::FullMatch(re2::StringPiece(text.data(), text.size()), unix_date(), &month_text, &day, &hour, &minute,
                      &year_text))
    return kMissingTime;
  const int month = month_number(month_text);
  if (month == 0) return kMissingTime;
  std::optional<std::int64_t> t;
  if (year_text.empty()) {
    // With now at 2 January 2024, "Dec 31 23:59" first becomes December 2024, lies more than a day
    // ahead and is read again as 2023. The day of slack keeps a file just written by a server
    // whose clock or time zone runs ahead in the current year.
    const int year = year_of(now);
    t = utc_seconds(year, month, parse_int(day), parse_int(hour), parse_int(minute), 0);
    // Listings show a time instead of a year for recent items only; one that
    // would lie in the future belongs to the year before.
    if (t && *t > now + 86400) t = utc_seconds(year - 1, month, parse_int(day), parse_int(hour), parse_int(minute), 0);
  } else {
    t = utc_seconds(parse_int(year_text), month, parse_int(day), 0, 0, 0);
  }
  if (!t || *t < 0) return kMissingTime;
  return *t;
}

// "01-31-24 11:59PM" or "01-31-24  11:59 PM".
std::int64_t dos_list_date(std::string_view text) {
  std::string month, day, yy, hour_text, minute, half;
  if (!RE2::FullMatch(re2::StringPiece(text.data(), text.size()), dos_date(), &month, &day, &yy, &hour_text, &minute,
                      &half))
    return kMissingTime;
  // The POSIX reading of a two-digit year: 69..99 are 1969..1999.
  const int year = parse_int(yy) >= 69 ? 1900 + parse_int(yy) : 2000 + parse_int(yy);
  int hour = parse_int(hour_text);
  if (hour < 1 || hour > 12) return kMissingTime;
  // On a 12-hour clock 12 comes before 1, so it becomes 0 before the afternoon is added: 12:30AM
  // is 0:30, 12:30PM is 12:30 and 11:59PM is 23:59.
  if (hour == 12) hour = 0;
  if (half == "P") hour += 12;
  auto t = utc_seconds(year, parse_int(month), parse_int(day), hour, parse_int(minute), 0);
  if (!t || *t < 0) return kMissingTime;
  return *t;
}

}  // namespace

std::optional<RemoteEntry> parse_mlsd_line(std::string_view line) {
  std::string_view facts;
  std::string_view name;
  // A leading space means an empty fact list: the entry is then a file of size 0 without a time.
  if (!line.empty() && line.front() == ' ') {
    name = line.substr(1);
  } else {
    // Splits at the first "; " only, so a name may itself contain "; ". The facts keep their last
    // semicolon.
    size_t end = line.find("; ");
    if (end == std::string_view::npos) return std::nullopt;
    facts = line.substr(0, end + 1);
    name = line.substr(end + 2);
  }
  if (dropped_name(name)) return std::nullopt;

  std::string type = "file";
  std::uint64_t size = 0;
  std::int64_t mtime = kMissingTime;
  size_t pos = 0;
  while (pos <= facts.size()) {
    size_t semi = facts.find(';', pos);
    if (semi == std::string_view::npos) semi = facts.size();
    std::string_view piece = facts.substr(pos, semi - pos);
    // Steps past the semicolon. At the end of the facts this puts pos beyond size() and ends the
    // loop; the empty piece after a closing semicolon has no "=" and is skipped.
    pos = semi + 1;
    size_t eq = piece.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string fact = to_ascii_lower(piece.substr(0, eq));
    std::string_view value = piece.substr(eq + 1);
    if (fact == "type") {
      type = to_ascii_lower(value);
    } else if (fact == "size" || fact == "sizd") {
      size = parse_u64(value, /*allow_plus=*/true).value_or(0);
    } else if (fact == "modify") {
      mtime = read_modify(value);
    }
  }

  RemoteEntry e;
  e.name = std::string(name);
  e.mtime = mtime;
  if (type == "dir") {
    e.is_dir = true;
  } else if (type == "cdir" || type == "pdir") {
    // These are the listed folder itself and its parent, whatever name the server gives them, so
    // dropped_name alone would not catch them.
    return std::nullopt;
  } else {
    e.size = size;
    e.is_link = type != "file";
  }
  return e;
}

std::optional<RemoteEntry> parse_list_line(std::string_view line, std::int64_t now_unix) {
  const re2::StringPiece input(line.data(), line.size());
  std::string kind, perms, links, owner, group, size_text, date, name;
  RemoteEntry e;
  if (RE2::FullMatch(input, unix_shape(), &kind, &perms, &links, &owner, &group, &size_text, &date, &name)) {
    if (kind == "l") {
      // Cut before dropped_name runs below: "lib -> /usr/lib" is kept as "lib", whereas the slash
      // in the target would otherwise drop the link.
      if (size_t arrow = name.find(" -> "); arrow != std::string::npos) name.resize(arrow);
      e.is_link = true;
    }
    e.is_dir = kind == "d";
    e.size = e.is_dir ? 0 : parse_u64(size_text, /*allow_plus=*/false).value_or(0);
    e.mtime = unix_list_date(date, now_unix);
  } else {
    std::string dir_mark;
    if (!RE2::FullMatch(input, dos_shape(), &date, &dir_mark, &size_text, &name)) return std::nullopt;
    e.is_dir = !dir_mark.empty();
    if (!e.is_dir) {
      std::string digits;
      // Removes the thousands separators, so "1,234" is read as 1234. A size with no digits at all
      // ends up as 0.
      for (char c : size_text)
        if (c != ',') digits.push_back(c);
      e.size = parse_u64(digits, /*allow_plus=*/false).value_or(0);
    }
    e.mtime = dos_list_date(date);
  }
  if (dropped_name(name)) return std::nullopt;
  e.name = std::move(name);
  return e;
}

std::optional<RemoteEntry> parse_list_line(std::string_view line) {
  const auto now = std::chrono::system_clock::now();
  return parse_list_line(line, std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
}

}  // namespace nv
