/*
 * Holds the editing logic of a one-line text field, free of any GUI calls. The first half changes
 * a UTF-8 string and its cursor by byte offsets, with every insertion and deletion passing through
 * `insert_text`. The second half, `CaretLine`, maps those offsets to x positions and back for a
 * laid-out line, where text order and visual order can differ. Its queries for caret place, arrow
 * movement and clicks all read one list of stops built in the constructor.
 */
#include "ui/widgets/text_edit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/unicode.h"

namespace nv {

namespace {

// Positions closer than this count as one, so rounding in glyph edges cannot pass for a move.
constexpr float kSamePlace = 0.01f;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// What a double click groups together.
enum class CharKind { word, space, other };

CharKind kind_of(char32_t cp) {
  if (cp == U'_' || is_alphanumeric(cp)) return CharKind::word;
  // Combining marks (Arabic vowel signs) belong to the letter they sit on.
  if ((cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x064B && cp <= 0x065F) || cp == 0x0670 ||
      (cp >= 0x06D6 && cp <= 0x06ED) || cp == 0x200C || cp == 0x200D)
    return CharKind::word;
  if (is_white_space(cp)) return CharKind::space;
  return CharKind::other;
}

char32_t char_at(std::string_view text, std::size_t pos) {
  std::size_t p = pos;
  return decode_utf8(text, p);
}

}  // namespace

// Steps back one byte, then over continuation bytes to a lead byte: from the end of a two-byte
// letter it moves back by 2. An offset past the end is first pulled back to the end.
std::size_t prev_char_boundary(std::string_view text, std::size_t pos) {
  pos = std::min(pos, text.size());
  if (pos == 0) return 0;
  --pos;
  while (pos > 0 && is_continuation(static_cast<unsigned char>(text[pos]))) --pos;
  return pos;
}

std::size_t next_char_boundary(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return text.size();
  ++pos;
  while (pos < text.size() && is_continuation(static_cast<unsigned char>(text[pos]))) ++pos;
  return pos;
}

// Makes any text fit for a single line: breaks and tabs become spaces, other control characters
// are dropped. "a\r\nb" becomes "a b", because the CR is skipped and the LF gives the space.
std::string single_line_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t cp = decode_utf8(text, pos);
    if (cp == U'\r' && pos < text.size() && text[pos] == '\n') continue;  // CR LF is one break
    if (cp == U'\n' || cp == U'\r' || cp == U'\t') {
      // The decoder returns U+FFFD for bad bytes too, so the source bytes are compared to keep a
      // replacement character that was really in the text.
      out += ' ';
    } else if (cp == 0xFFFD && text.substr(start, pos - start) != "\xEF\xBF\xBD") {
      continue;  // an ill-formed byte
    } else if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      continue;
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

// Replaces the selection, or inserts at the cursor when there is none, and leaves the cursor after
// the new text with nothing selected. In "abcd" with bytes 1 to 3 selected, inserting "x\ty" gives
// "ax yd" and cursor 4. Returns whether there was anything to replace or insert.
bool insert_text(std::string& text, TextCursor& c, std::string_view insert) {
  const std::string clean = single_line_text(insert);
  const std::size_t start = std::min(c.sel_start(), text.size());
  const std::size_t end = std::min(c.sel_end(), text.size());
  if (clean.empty() && start == end) return false;
  text.replace(start, end - start, clean);
  c.cursor = c.anchor = start + clean.size();
  return true;
}

bool delete_backward(std::string& text, TextCursor& c) {
  if (!c.has_selection()) {
    if (c.cursor == 0) return false;
    // Selects the character before the cursor, so that the empty insertion below removes it.
    c.anchor = prev_char_boundary(text, c.cursor);
  }
  return insert_text(text, c, {});
}

bool delete_forward(std::string& text, TextCursor& c) {
  if (!c.has_selection()) {
    if (c.cursor >= text.size()) return false;
    c.anchor = next_char_boundary(text, c.cursor);
  }
  return insert_text(text, c, {});
}

std::string selected_text(std::string_view text, const TextCursor& c) {
  const std::size_t start = std::min(c.sel_start(), text.size());
  const std::size_t end = std::min(c.sel_end(), text.size());
  return std::string(text.substr(start, end - start));
}

ByteRange word_at(std::string_view text, std::size_t pos) {
  if (text.empty()) return {};
  pos = std::min(pos, text.size());
  // At the end of a word (or of the text) the character before the cursor counts.
  if (pos == text.size() ||
      (pos > 0 && kind_of(char_at(text, pos)) != CharKind::word &&
       kind_of(char_at(text, prev_char_boundary(text, pos))) == CharKind::word)) {
    // In "foo bar", offset 3 is the space but follows a word, so it steps back to 2 and the result
    // is "foo", bytes 0 to 3.
    pos = prev_char_boundary(text, pos);
  }
  // The range grows both ways over characters of the same kind, so a run of spaces or of
  // punctuation is also taken whole.
  const CharKind kind = kind_of(char_at(text, pos));
  std::size_t start = pos;
  while (start > 0) {
    const std::size_t before = prev_char_boundary(text, start);
    if (kind_of(char_at(text, before)) != kind) break;
    start = before;
  }
  std::size_t end = pos;
  while (end < text.size() && kind_of(char_at(text, end)) == kind) end = next_char_boundary(text, end);
  return {start, end};
}

// Glyphs must come in ascending byte order, not visual order: `caret_x` searches the stops by
// binary search, and the last glyph is taken as the end of the text.
CaretLine::CaretLine(std::vector<CaretGlyph> glyphs, std::size_t text_size, bool line_rtl)
    : glyphs_(std::move(glyphs)), rtl_(line_rtl) {
  for (const CaretGlyph& g : glyphs_) width_ = std::max(width_, g.right);
  // Every character starts at its leading edge; the end of the text is the
  // trailing edge of the last character.
  stops_.reserve(glyphs_.size() + 1);
  for (const CaretGlyph& g : glyphs_) stops_.push_back({g.byte, g.rtl ? g.right : g.left});
  if (glyphs_.empty()) {
    // An empty line still gets one stop, at its starting edge, so the queries can rely on the list
    // not being empty.
    stops_.push_back({0, rtl_ ? width_ : 0.0f});
  } else {
    const CaretGlyph& last = glyphs_.back();
    stops_.push_back({std::max(text_size, last.next), last.rtl ? last.left : last.right});
  }
}

float CaretLine::caret_x(std::size_t pos) const {
  auto it = std::lower_bound(stops_.begin(), stops_.end(), pos,
                             [](const Stop& s, std::size_t p) { return s.pos < p; });
  if (it != stops_.end() && it->pos == pos) return it->x;
  // Not a boundary of the layout (inside a character): the place of the
  // character it falls in.
  if (it != stops_.begin()) return std::prev(it)->x;
  return stops_.front().x;
}

// Moves by what is seen, not by text order: finds the nearest stop strictly to the asked side,
// left when `side` is negative. With stops at x 0, 8 and 16, a move right from 0 goes to 8. With
// no stop on that side, the offset is returned unchanged.
std::size_t CaretLine::move(std::size_t pos, int side) const {
  const float here = caret_x(pos);
  const auto distance = [&](std::size_t q) { return q > pos ? q - pos : pos - q; };
  const Stop* best = nullptr;
  for (const Stop& s : stops_) {
    if (side < 0 ? !(s.x < here - kSamePlace) : !(s.x > here + kSamePlace)) continue;
    const bool nearer = best == nullptr || (side < 0 ? s.x > best->x + kSamePlace : s.x < best->x - kSamePlace);
    // Where two offsets share a place, the one closer in the text is the
    // character just crossed.
    const bool same_place = best != nullptr && std::fabs(s.x - best->x) <= kSamePlace;
    if (nearer || (same_place && distance(s.pos) < distance(best->pos))) best = &s;
  }
  return best != nullptr ? best->pos : pos;
}

std::size_t CaretLine::move_left(std::size_t pos) const { return move(pos, -1); }
std::size_t CaretLine::move_right(std::size_t pos) const { return move(pos, +1); }

std::size_t CaretLine::hit(float x) const {
  const Stop* best = &stops_.front();
  for (const Stop& s : stops_) {
    // A later stop must be nearer by more than the tolerance, so on a tie the earlier offset in
    // the text wins.
    if (std::fabs(s.x - x) < std::fabs(best->x - x) - kSamePlace) best = &s;
  }
  return best->pos;
}

// A selection that is one byte range can be several separate stretches on screen when directions
// mix, hence a list. Glyphs count by their first byte, and those without width are left out.
std::vector<std::pair<float, float>> CaretLine::spans(std::size_t start, std::size_t end) const {
  std::vector<std::pair<float, float>> out;
  for (const CaretGlyph& g : glyphs_) {
    if (g.byte >= start && g.byte < end && g.right > g.left) out.emplace_back(g.left, g.right);
  }
  // Sorted from left to right first, as merging compares each stretch only with the one before it.
  std::sort(out.begin(), out.end());
  std::vector<std::pair<float, float>> merged;
  for (const auto& s : out) {
    // Small gaps are bridged so the highlight shows no seams: 0 to 8 and 8.3 to 12 become 0 to 12.
    if (!merged.empty() && s.first <= merged.back().second + 0.5f) {
      merged.back().second = std::max(merged.back().second, s.second);
    } else {
      merged.push_back(s);
    }
  }
  return merged;
}

}  // namespace nv
