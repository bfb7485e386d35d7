#pragma once
// The text encodings in which a content search looks for its value, chosen by
// the function key ("content:", "utf16content:", "ansicontent:", ...).
//
// Thread safety: pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nv {

enum class ContentEncoding : std::uint8_t {
  Default = 0,     // UTF-8
  Utf16Le = 1,
  Utf16Be = 2,
  SingleByte = 3,  // one byte per character: U+0000..U+00FF (Latin-1)
  Utf8 = 4,        // the same as Default
  NotContent = 255,
};

// The encoding of a content key given lower-cased and without its ":"
// ("content", "utf8content", "ansicontent", "contenta", "utf16content",
// "utf16lecontent", "unicodecontent", "wcharcontent", "contentw",
// "utf16becontent"); NotContent for any other key.
ContentEncoding content_key_encoding(std::string_view lower_key);

// The bytes of `c` in `encoding`, each written as a pattern byte escape "\xNN"
// with lower-case hex digits. None when the encoding cannot hold `c` (a single
// byte form above U+00FF) or for NotContent. UTF-16 writes characters above
// U+FFFF as surrogate pairs.
std::optional<std::string> encode_char_for_content(char32_t c, ContentEncoding encoding);

}  // namespace nv
