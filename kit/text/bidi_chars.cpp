/*
 * Answers questions about single characters for bidirectional text, mostly by way of the class
 * FriBidi reports. bidi_class translates that into the program's own enum, and the strong
 * right-to-left and control tests build on it. The Arabic test and the bracket mirror use fixed
 * code points instead and need no lookup.
 */
#include "kit/text/bidi_chars.h"

#include <fribidi.h>

#include "core/base/unicode.h"

namespace nv {

BidiClass bidi_class(char32_t cp) {
  switch (fribidi_get_bidi_type(static_cast<FriBidiChar>(cp))) {
    case FRIBIDI_TYPE_LTR: return BidiClass::L;
    case FRIBIDI_TYPE_RTL: return BidiClass::R;
    case FRIBIDI_TYPE_AL: return BidiClass::AL;
    case FRIBIDI_TYPE_EN: return BidiClass::EN;
    case FRIBIDI_TYPE_ES: return BidiClass::ES;
    case FRIBIDI_TYPE_ET: return BidiClass::ET;
    case FRIBIDI_TYPE_AN: return BidiClass::AN;
    case FRIBIDI_TYPE_CS: return BidiClass::CS;
    case FRIBIDI_TYPE_NSM: return BidiClass::NSM;
    case FRIBIDI_TYPE_BN: return BidiClass::BN;
    case FRIBIDI_TYPE_BS: return BidiClass::B;
    case FRIBIDI_TYPE_SS: return BidiClass::S;
    case FRIBIDI_TYPE_WS: return BidiClass::WS;
    case FRIBIDI_TYPE_LRE: return BidiClass::LRE;
    case FRIBIDI_TYPE_LRO: return BidiClass::LRO;
    case FRIBIDI_TYPE_RLE: return BidiClass::RLE;
    case FRIBIDI_TYPE_RLO: return BidiClass::RLO;
    case FRIBIDI_TYPE_PDF: return BidiClass::PDF;
    case FRIBIDI_TYPE_LRI: return BidiClass::LRI;
    case FRIBIDI_TYPE_RLI: return BidiClass::RLI;
    case FRIBIDI_TYPE_FSI: return BidiClass::FSI;
    case FRIBIDI_TYPE_PDI: return BidiClass::PDI;
    // Types without a case of their own are treated as neutral.
    default: return BidiClass::ON;
  }
}

bool is_strong_rtl(char32_t cp) {
  BidiClass c = bidi_class(cp);
  return c == BidiClass::R || c == BidiClass::AL;
}

bool has_strong_rtl(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    // ASCII has no right-to-left letter; skip it without a table lookup.
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    // decode_utf8 has to move pos past the character, since the loop does not advance it for
    // non-ASCII text.
    if (is_strong_rtl(decode_utf8(text, pos))) return true;
  }
  return false;
}

// Goes by block, not by class, so it also accepts the digit U+0660, which is_strong_rtl refuses
// because its class is AN.
bool is_arabic_char(char32_t cp) {
  return (cp >= 0x0600 && cp <= 0x06FF) || (cp >= 0x0750 && cp <= 0x077F) ||
         (cp >= 0x08A0 && cp <= 0x08FF) || (cp >= 0xFB50 && cp <= 0xFDFF) ||
         (cp >= 0xFE70 && cp <= 0xFEFF);
}

bool is_bidi_control(char32_t cp) {
  switch (bidi_class(cp)) {
    // BN brings in the invisible joiners, such as U+200D.
    case BidiClass::BN:
    case BidiClass::FSI:
    case BidiClass::LRE:
    case BidiClass::LRI:
    case BidiClass::LRO:
    case BidiClass::PDF:
    case BidiClass::PDI:
    case BidiClass::RLE:
    case BidiClass::RLI:
    case BidiClass::RLO:
      return true;
    default:
      return false;
  }
}

// The pairs are listed in both directions, so applying this twice gives back the original
// character.
char32_t mirror_bracket(char32_t cp) {
  switch (cp) {
    case U'(': return U')';
    case U')': return U'(';
    case U'<': return U'>';
    case U'>': return U'<';
    case U'[': return U']';
    case U']': return U'[';
    case U'{': return U'}';
    case U'}': return U'{';
    case 0x00AB: return 0x00BB;
    case 0x00BB: return 0x00AB;
    default: return cp;
  }
}

}  // namespace nv
