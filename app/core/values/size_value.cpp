/*
 * Parses byte counts into signed 64-bit integers and builds comparisons from them. A filter text
 * is tried as a name, an operator with a bound, a range and a single size, in that order. Each
 * number loses its unit, passes a syntax check, is converted to double independently of the
 * program's locale, multiplied and saturated. Inclusive upper ends grow by 1, because InRange
 * leaves its upper bound out.
 */
#include "core/values/size_value.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

#include "core/values/value_text.h"

namespace nv {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether `s` (already lower-cased) is a decimal floating-point number as the
// query language writes one: [+-] then digits with an optional fraction and
// exponent, or inf, infinity or nan. Hexadecimal forms and "nan(...)", which
// strtod would also take, are refused.
bool is_decimal_number(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s == "inf" || s == "infinity" || s == "nan") return true;
  size_t i = 0, int_digits = 0, frac_digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++int_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++frac_digits;
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
  if (int_digits + frac_digits == 0) return false;
  if (i < s.size() && s[i] == 'e') {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  // Anything left over, such as an unknown unit, makes the text no number.
  return i == s.size();
}

// strtod in the "C" locale, whatever the program's locale says about the
// decimal point.
double c_strtod(const std::string& s) {
  // Created on the first call and kept for the life of the process.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(s.c_str(), nullptr, c_locale);
}

std::int64_t saturate(double v) {
  // Nan and out-of-range values must be handled before the cast, which is undefined for them.
  if (std::isnan(v)) return 0;
  // 2^63 is exactly representable; anything at or above it saturates.
  if (v >= 9223372036854775808.0) return kMax;
  if (v <= -9223372036854775808.0) return kMin;
  return static_cast<std::int64_t>(v);  // truncates toward zero
}

// Turns an inclusive end into an exclusive one, holding at kMax where adding 1 would overflow.
std::int64_t plus_one(std::int64_t v) { return v == kMax ? kMax : v + 1; }

}  // namespace

std::optional<std::int64_t> parse_size_value(std::string_view text) {
  std::string s = to_ascii_lower(trim_white_space(text));
  double multiplier = 1;
  struct Unit {
    std::string_view suffix;
    double multiplier;
  };
  // Tried before the single letters, since "1kb" also ends in "b" and would be left as "1k", which
  // is no number.
  static constexpr Unit kTwoLetter[] = {
      {"kb", 1024.0}, {"mb", 1048576.0}, {"gb", 1073741824.0}, {"tb", 1099511627776.0}};
  static constexpr Unit kOneLetter[] = {
      {"k", 1024.0}, {"m", 1048576.0}, {"g", 1073741824.0}, {"b", 1.0}};
  bool found = false;
  if (s.size() >= 2) {
    for (const Unit& u : kTwoLetter) {
      if (s.ends_with(u.suffix)) {
        s.resize(s.size() - 2);
        multiplier = u.multiplier;
        found = true;
        break;
      }
    }
  }
  if (!found) {
    for (const Unit& u : kOneLetter) {
      if (s.ends_with(u.suffix)) {
        s.resize(s.size() - 1);
        multiplier = u.multiplier;
        break;
      }
    }
  }
  // Trimmed again because cutting the unit off "1 mb" leaves "1 ".
  std::string number(trim_white_space(s));
  if (!is_decimal_number(number)) return std::nullopt;
  // "1.5k" gives 1536, and "0.3k" gives 307.2, cut to 307.
  return saturate(c_strtod(number) * multiplier);
}

std::optional<Comparison> named_size(std::string_view name) {
  struct Named {
    std::string_view name;
    Comparison filter;
  };
  // Each upper bound is the next row's lower bound, so the classes neither overlap nor leave gaps:
  // 10240 bytes is tiny, 10241 is small.
  static constexpr Named kNamed[] = {
      {"empty", {CompareOp::InRange, 0, 1}},
      {"tiny", {CompareOp::InRange, 1, 10241}},
      {"small", {CompareOp::InRange, 10241, 102401}},
      {"medium", {CompareOp::InRange, 102401, 1048577}},
      {"large", {CompareOp::InRange, 1048577, 16777217}},
      {"huge", {CompareOp::InRange, 16777217, 134217729}},
      {"gigantic", {CompareOp::Greater, 134217728, 0}},
  };
  for (const Named& n : kNamed)
    if (n.name == name) return n.filter;
  return std::nullopt;
}

std::optional<Comparison> parse_size_filter(std::string_view value) {
  std::string lowered = to_ascii_lower(trim_white_space(value));
  // Names count only as the whole value; ">tiny" goes on to the operators and fails as a number.
  if (auto named = named_size(lowered)) return named;
  std::string_view s = lowered;

  struct Op {
    std::string_view text;
    CompareOp op;
  };
  // Longer operators stand first, or ">" would take ">=1mb" and leave "=1mb", which does not
  // parse.
  static constexpr Op kOps[] = {{">=", CompareOp::AtLeast},
                                {"<=", CompareOp::AtMost},
                                {"<", CompareOp::Less},
                                {">", CompareOp::Greater}};
  for (const Op& o : kOps) {
    if (consume_prefix(s, o.text)) {
      auto bound = parse_size_value(s);
      if (!bound) return std::nullopt;
      return Comparison{o.op, *bound, 0};
    }
  }
  consume_prefix(s, "=");

  // A "-" in first place is a sign, not a range.
  size_t dash = s.find('-');
  // "1mb-2mb" splits at index 3, and a missing side, as in "1mb-", makes the whole value none.
  if (dash != std::string_view::npos && dash > 0) {
    auto a = parse_size_value(s.substr(0, dash));
    auto b = parse_size_value(s.substr(dash + 1));
    if (!a || !b) return std::nullopt;
    return Comparison{CompareOp::InRange, *a, plus_one(*b)};
  }
  auto x = parse_size_value(s);
  if (!x) return std::nullopt;
  // An exact size is a range one byte wide: "1k" gives [1024, 1025).
  return Comparison{CompareOp::InRange, *x, plus_one(*x)};
}

}  // namespace nv
