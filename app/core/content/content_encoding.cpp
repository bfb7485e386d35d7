/*
 * Maps a content key to an encoding, and a character to the bytes it has in a given encoding,
 * written as pattern text. Bytes are appended in the order they have in the file, four characters
 * of text for each. A character that cannot be encoded gives no value at all, never a partial
 * string.
 */
#include "core/content/content_encoding.h"

#include <fmt/format.h>

namespace nv {
namespace {

// The mask keeps the low eight bits, so a caller can pass a wider unit as it is: 0x20AC gives
// "\xac".
void append_byte(std::string& out, unsigned byte) { out += fmt::format("\\x{:02x}", byte & 0xFF); }

// 0x20AC becomes "\xac\x20" in little-endian order and "\x20\xac" in big-endian order.
void append_unit(std::string& out, unsigned unit, bool little_endian) {
  if (little_endian) {
    append_byte(out, unit);
    append_byte(out, unit >> 8);
  } else {
    append_byte(out, unit >> 8);
    append_byte(out, unit);
  }
}

}  // namespace

ContentEncoding content_key_encoding(std::string_view lower_key) {
  struct Key {
    std::string_view key;
    ContentEncoding encoding;
  };
  static constexpr Key kKeys[] = {
      {"content", ContentEncoding::Default},
      {"utf8content", ContentEncoding::Utf8},
      {"ansicontent", ContentEncoding::SingleByte},
      {"contenta", ContentEncoding::SingleByte},
      {"utf16content", ContentEncoding::Utf16Le},
      {"utf16lecontent", ContentEncoding::Utf16Le},
      {"unicodecontent", ContentEncoding::Utf16Le},
      {"wcharcontent", ContentEncoding::Utf16Le},
      {"contentw", ContentEncoding::Utf16Le},
      {"utf16becontent", ContentEncoding::Utf16Be},
  };
  // The comparison is exact, so a key with capitals or a trailing ":" falls through to NotContent.
  for (const Key& k : kKeys)
    if (k.key == lower_key) return k.encoding;
  return ContentEncoding::NotContent;
}

std::optional<std::string> encode_char_for_content(char32_t c, ContentEncoding encoding) {
  // Surrogates and values past U+10FFFF are refused before the switch, so the branches below need
  // no range checks for them.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  std::string out;
  switch (encoding) {
    case ContentEncoding::Utf16Le:
    case ContentEncoding::Utf16Be: {
      bool le = encoding == ContentEncoding::Utf16Le;
      if (c < 0x10000) {
        append_unit(out, c, le);
      } else {
        // U+1F600 leaves v = 0xF600; its upper ten bits are 0x3D and its lower ten 0x200, which
        // gives the pair D83D DE00. The high surrogate comes first in both byte orders.
        char32_t v = c - 0x10000;
        append_unit(out, 0xD800 + (v >> 10), le);
        append_unit(out, 0xDC00 + (v & 0x3FF), le);
      }
      return out;
    }
    case ContentEncoding::SingleByte:
      if (c > 0xFF) return std::nullopt;
      append_byte(out, c);
      return out;
    case ContentEncoding::Default:
    case ContentEncoding::Utf8:
      if (c < 0x80) {
        append_byte(out, c);
      } else if (c < 0x800) {
        append_byte(out, 0xC0 | (c >> 6));
        append_byte(out, 0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        // U+20AC splits into 2, 02 and 2C, giving "\xe2\x82\xac".
        append_byte(out, 0xE0 | (c >> 12));
        append_byte(out, 0x80 | ((c >> 6) & 0x3F));
        append_byte(out, 0x80 | (c & 0x3F));
      } else {
        append_byte(out, 0xF0 | (c >> 18));
        append_byte(out, 0x80 | ((c >> 12) & 0x3F));
        append_byte(out, 0x80 | ((c >> 6) & 0x3F));
        append_byte(out, 0x80 | (c & 0x3F));
      }
      return out;
    case ContentEncoding::NotContent:
      break;
  }
  return std::nullopt;
}

}  // namespace nv
