#pragma once
// The kit's own small mixed-direction text layer, used by the message box to
// show titles, messages and button labels that mix Arabic and Latin script.
//
// It is deliberately simpler than the program's full bidirectional layout: it
// does not run the Unicode algorithm. Right-to-left text is recognised by five
// fixed Arabic blocks, neutral characters take the direction of their
// neighbours, the text is cut into runs at every space and every change of
// direction, rows are wrapped greedily at spaces and the runs of a row are put
// into visual order by embedding level.
//
// The layout works over a `PieceMaker`, which turns one run into a single-line
// piece and measures it; the toolkit's font-backed maker lives in
// bidi_paint.h, tests use a fixed-advance one. Nothing here keeps state between
// calls and nothing fails: unknown characters are simply neutral.
//
// Thread safety: pure functions; a layout may be built on any thread as long as
// its PieceMaker allows it (the font-backed one is GUI-thread only).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/text/glyph_piece.h"

struct ImFont;

namespace nv::kit {

enum class CharDirection : std::uint8_t { left_to_right, right_to_left, neutral };

// Any character of the Arabic blocks U+0600–U+06FF, U+0750–U+077F,
// U+08A0–U+08FF, U+FB50–U+FDFF and U+FE70–U+FEFF, digits included.
bool is_arabic_block(char32_t c);

// Direction class: digits (ASCII, Arabic-Indic, extended Arabic-Indic) and
// letters outside the Arabic blocks are left to right (Hebrew too), the rest of
// the Arabic blocks is right to left except U+066B and U+066C, everything else
// is neutral.
CharDirection char_direction(char32_t c);

// The explicit formatting characters (U+202A-202E, U+2066-2069) and U+2060,
// which the program puts in place of a value's own formatting characters:
// they steer the layout or hide something, and are never drawn.
bool is_never_drawn(char32_t c);

// "(" <-> ")", "<" <-> ">", "[" <-> "]", "{" <-> "}", "«" <-> "»"; any other
// character comes back unchanged.
char32_t mirror_bracket(char32_t c);

// One run of a line: at least one character, one resolved direction.
struct DirectionRun {
  std::string text;
  bool right_to_left = false;
  bool is_space = false;     // a single U+0020 space
  std::uint8_t isolates = 0;  // how many left-to-right isolates hold it

  bool operator==(const DirectionRun&) const = default;
};

// Cuts `text` into runs in logical order, with `right_to_left` as the base
// direction. Every space is a run of its own; inside right-to-left text, Arabic
// letters and right-to-left punctuation fall into separate runs. An empty text
// gives no runs.
//
// Program texts wrap values (paths, names) in U+2066 ... U+2069 so that they
// keep their own order inside a translated sentence; these isolates act here
// as in the program's text layer (bidi_controls.h): the inside is resolved on
// its own from left to right, and the whole counts as one neutral for the
// sentence around it, so "/home" never shows as "home/". Every other
// formatting character is neutral. None of them, nor U+2060 (put in place of
// a value's own formatting characters), is drawn or part of a run.
std::vector<DirectionRun> split_bidi_runs(std::string_view text, bool right_to_left);

// Visual order of runs with the given embedding levels (rule L2: for every
// level from the highest down to 1, reverse each maximal stretch of positions
// at that level or above). Returns indices into `levels`, left to right.
std::vector<std::size_t> visual_run_order(std::span<const std::uint8_t> levels);

// One laid-out single-line text.
struct TextPiece {
  std::string glyphs;  // the text the piece draws; empty draws nothing
  float width = 0.0f;
  float height = 0.0f;
  // The glyphs placed by the program's glyph layer (Arabic shaped, right to
  // left placed from the right edge). Makers that measure without fonts leave
  // it empty; the piece is then drawn as `glyphs` from left to right.
  nv::GlyphPiece placed;
};

// Turns runs into pieces and measures them. Implementations must be
// consistent: the same text always gives the same size.
class PieceMaker {
 public:
  virtual ~PieceMaker() = default;
  // A text drawn from left to right in the order given.
  virtual TextPiece lay_out(std::string_view text) const = 0;
  // A piece of Arabic script in logical order, to be shaped (joined letters)
  // and placed from right to left.
  virtual TextPiece lay_out_arabic(std::string_view logical) const = 0;
  // The font the pieces are drawn with, carried into the layout for painting.
  virtual ImFont* font() const { return nullptr; }
  virtual float font_size() const { return 0.0f; }
};

struct PlacedPiece {
  std::shared_ptr<const TextPiece> piece;
  float x = 0.0f;  // left edge, from the row's left edge
};

struct TextRow {
  std::vector<PlacedPiece> pieces;  // left to right
  float width = 0.0f;               // x reached after the last piece
  float height = 0.0f;              // content height + 2
};

struct BidiTextLayout {
  std::vector<TextRow> rows;  // top to bottom
  float width = 0.0f;         // widest row, never below 0
  float height = 0.0f;        // sum of the row heights
  ImFont* font = nullptr;     // what the pieces were measured with
  float font_size = 0.0f;
};

// Lays out `text` into rows of positioned pieces. Rows are cut at every line
// feed and wrapped greedily at spaces of the base direction when a row would
// pass `max_width` (positive infinity: never). The first word of a row is never
// moved and a word is never broken.
BidiTextLayout layout_bidi_text(const PieceMaker& maker, std::string_view text, bool right_to_left,
                                float max_width);

// The three alignments of a row inside its box.
enum class TextAlign : std::uint8_t { left = 0, centre = 1, right = 2 };

// Where one piece of a laid-out text goes on screen.
struct PiecePlacement {
  const TextPiece* piece = nullptr;
  float x = 0.0f;
  float y = 0.0f;
};

// Positions of every non-empty piece when the rows are aligned between `left`
// and `right`, the first row starting at `top`. A piece as tall as its row's
// content sits at the row's top; the 2 points added to a row lie below it.
std::vector<PiecePlacement> place_bidi_text(const BidiTextLayout& layout, float left, float top,
                                            float right, TextAlign align);

}  // namespace nv::kit
