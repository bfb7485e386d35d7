/*
 * Formats counts with grouped digits and puts them into translated singular or plural phrases.
 */
#include "ui/i18n/numbers.h"

#include <charconv>

#include "ui/i18n/tr.h"

namespace nv {

std::string group_thousands(std::uint64_t value) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  size_t n = static_cast<size_t>(end - digits);
  std::string out;
  out.reserve(n + n / 3);
  for (size_t i = 0; i < n; ++i) {
    // For 1234, left is 3 at i = 1, giving 1,234; for 999 it is 3 at i = 0, where the i > 0 test
    // prevents a leading comma.
    size_t left = n - i;  // digits still to copy, this one included
    if (i > 0 && left % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string format_object_count(std::uint64_t count) {
  if (count == 1) return std::string(tr("1 object"));
  return tr_format("{count} objects", {{"count", group_thousands(count)}});
}

std::string format_selected_count(std::uint64_t count) {
  if (count == 1) return std::string(tr("1 object selected"));
  return tr_format("{count} objects selected", {{"count", group_thousands(count)}});
}

}  // namespace nv
