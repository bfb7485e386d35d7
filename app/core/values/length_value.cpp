/*
 * Reads character counts leniently and expresses every form as a half-open range. An inclusive
 * upper end therefore becomes n + 1, which cannot overflow because counts are capped first.
 */
#include "core/values/length_value.h"

#include <algorithm>

#include "core/values/value_text.h"

namespace nv {
namespace {

// Exclusive end, so the largest count itself still matches.
constexpr std::int64_t kOpenEnd = kMaxLengthNumber + 1;

Comparison in_range(std::int64_t lower, std::int64_t upper) { return {CompareOp::InRange, lower, upper}; }

// Matches nothing: no name is at once at least 1 and below 1 character long.
Comparison empty_range() { return in_range(1, 1); }

}  // namespace

std::int64_t parse_length_number(std::string_view text) {
  std::string_view s = trim_white_space(text);
  std::int64_t v = 0;
  size_t digits = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    ++digits;
    int d = c - '0';
    // Tested before multiplying, since signed overflow is undefined.
    if (v > (INT64_MAX - d) / 10) return 0;  // an overflowing run counts as 0
    v = v * 10 + d;
  }
  if (digits == 0) return 0;
  return std::min(v, kMaxLengthNumber);
}

Comparison parse_length_filter(std::string_view value) {
  std::string_view s = trim_white_space(value);
  if (s.empty()) return in_range(1, kOpenEnd);

  if (consume_prefix(s, ">=")) return in_range(parse_length_number(s), kOpenEnd);
  if (consume_prefix(s, "<=")) return in_range(0, parse_length_number(s) + 1);
  if (consume_prefix(s, ">")) {
    std::int64_t n = parse_length_number(s);
    return n == kMaxLengthNumber ? empty_range() : in_range(n + 1, kOpenEnd);
  }
  if (consume_prefix(s, "<")) {
    std::int64_t n = parse_length_number(s);
    // Text without digits counts as 0, so "<abc" also matches nothing.
    return n == 0 ? empty_range() : in_range(0, n);
  }
  // "==" goes first, or its second "=" would stay and the number would read as 0.
  if (!consume_prefix(s, "==")) consume_prefix(s, "=");

  size_t sep = s.find("..");
  size_t sep_len = 2;
  if (sep == std::string_view::npos) {
    sep = s.find('-');
    sep_len = 1;
  }
  if (sep != std::string_view::npos) {
    std::int64_t a = parse_length_number(s.substr(0, sep));
    std::int64_t b = parse_length_number(s.substr(sep + sep_len));
    // "3-5" gives [3, 6), "-5" gives [0, 6) because the empty side is 0, and "5-3" gives [5, 4),
    // which matches nothing.
    return in_range(a, b + 1);
  }
  std::int64_t n = parse_length_number(s);
  return in_range(n, n + 1);
}

}  // namespace nv
