#pragma once
// The one decimal parser of the program's own files and options: the whole
// text is a number or nothing is. The bound is the type asked for (a number
// past it fails, it is never clamped or wrapped); which sign may lead is the
// caller's option.
//
// Pure; any thread.

#include <charconv>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace nv {

enum class DecimalSign : unsigned char {
  none,           // digits only
  plus,           // an optional leading "+"
  plus_or_minus,  // an optional leading "+" or "-" (a signed T)
};

// `text` as a number of type T: the allowed sign at most once, then one or
// more ASCII digits and nothing else (no white space), within T's range.
template <std::integral T>
std::optional<T> parse_decimal(std::string_view text, DecimalSign sign = DecimalSign::plus) {
  bool negative = false;
  if (!text.empty() && sign != DecimalSign::none &&
      (text.front() == '+' || (sign == DecimalSign::plus_or_minus && text.front() == '-'))) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  T value{};
  // A negative number is read with its sign, so that T's lowest value does
  // not overflow on the way.
  const std::string with_sign = negative ? "-" + std::string(text) : std::string();
  const std::string_view digits = negative ? std::string_view(with_sign) : text;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace nv
