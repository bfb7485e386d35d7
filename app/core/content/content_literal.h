#pragma once
// A literal content value searched without the expression engine.
//
// Without the regex switch a content value is a sequence of characters, each
// standing for the encoded forms of its case variants. Most values (every
// ASCII one, in every encoding, and most accented ones) are then a sequence of
// byte classes: position k of a match may hold any byte of class k, and the
// forms are exactly the byte strings this allows ("ab" in UTF-8 without case:
// [Aa][Bb]; in UTF-16LE: [Aa]\0[Bb]\0; "é": \xc3[\x89\xa9]). Such a value is
// found by a vector scan for two of its classes (the rarest ones in common
// text, at their distance in the value) followed by a test of the whole value
// where both are seen, the way fast grep tools look for a literal in any case,
// several times faster than the expression engine's scan.
//
// Values whose variants differ in length (ß against S, the dotted İ) are no
// byte-class sequence; they keep to the expression.
//
// Thread safety: immutable once built; any number of threads may search with
// one at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

class ByteClassLiteral {
 public:
  // The literal whose characters have the given forms (per character, the raw
  // bytes of each variant), or none when the forms are no byte-class sequence
  // or a character has no form.
  static std::optional<ByteClassLiteral> from_forms(const std::vector<std::vector<std::string>>& forms);

  // Bytes in one match.
  std::size_t size() const { return accept_.size(); }

  // Whether the literal occurs anywhere in `bytes`.
  bool found_in(std::string_view bytes) const;

 private:
  static constexpr std::size_t kMaxAnchorBytes = 4;
  struct Anchor {
    std::size_t at = 0;  // position in the literal
    std::array<unsigned char, kMaxAnchorBytes> bytes{};  // the class, repeated up to the end
  };

  explicit ByteClassLiteral(std::vector<std::array<bool, 256>> accept);
  bool matches_at(const unsigned char* p) const;

  std::vector<std::array<bool, 256>> accept_;  // by position: the bytes allowed there
  bool anchored_ = false;                       // both anchors hold at most kMaxAnchorBytes bytes
  std::size_t anchor_width_ = 0;                // the larger class of the two anchors
  Anchor first_, second_;
};

}  // namespace nv
