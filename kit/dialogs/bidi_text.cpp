#include "kit/dialogs/bidi_text.h"

#include <algorithm>

#include "core/base/unicode.h"
#include "kit/text/bidi_controls.h"

namespace nv::kit {

bool is_arabic_block(char32_t c) {
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
         (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

CharDirection char_direction(char32_t c) {
  if ((c >= '0' && c <= '9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9))
    return CharDirection::left_to_right;
  if (is_arabic_block(c) && c != 0x066B && c != 0x066C) return CharDirection::right_to_left;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return CharDirection::left_to_right;
  if (c >= 0x00AA && nv::is_alphabetic(c)) return CharDirection::left_to_right;
  return CharDirection::neutral;
}

bool is_never_drawn(char32_t c) { return nv::is_explicit_bidi_formatting(c) || c == 0x2060; }

char32_t mirror_bracket(char32_t c) {
  switch (c) {
    case '(': return ')';
    case ')': return '(';
    case '<': return '>';
    case '>': return '<';
    case '[': return ']';
    case ']': return '[';
    case '{': return '}';
    case '}': return '{';
    case 0x00AB: return 0x00BB;
    case 0x00BB: return 0x00AB;
    default: return c;
  }
}

namespace {

std::vector<char32_t> decode_all(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) out.push_back(nv::decode_utf8(text, pos));
  return out;
}

// Whether a program text's formatting character acts: the left-to-right
// isolates that wrap values (paths, names) in translated sentences. Every
// other one is neutral (bidi_controls.h); none is drawn.
bool opens_isolate(char32_t c) { return c == 0x2066 && !formatting_is_neutral(c, FormattingPolicy::kProgramText); }
bool closes_isolate(char32_t c) { return c == 0x2069 && !formatting_is_neutral(c, FormattingPolicy::kProgramText); }

// The resolved direction of each character and how many left-to-right
// isolates hold it.
struct Resolved {
  std::vector<bool> rtl;
  std::vector<std::uint8_t> isolates;
};

// Resolves [first, last) with `base_rtl` as the direction at its ends: every
// stretch of neutrals takes the direction of both neighbours when they agree,
// the base direction otherwise. An isolate (U+2066 up to its U+2069, or to the
// end when it is never closed) counts as one neutral here, so that a path
// inside it neither takes nor gives the sentence's direction; its inside is
// resolved on its own, left to right, one isolate deeper.
void resolve_span(const std::vector<char32_t>& chars, std::size_t first, std::size_t last, bool base_rtl,
                  std::uint8_t depth, Resolved& out) {
  // Units of this level: a character, or a whole isolate [start, end).
  struct Unit {
    std::size_t start, end;
    CharDirection cls;
  };
  std::vector<Unit> units;
  for (std::size_t i = first; i < last;) {
    if (opens_isolate(chars[i])) {
      std::size_t end = i + 1;
      for (int open = 1; end < last; ++end) {
        if (opens_isolate(chars[end])) ++open;
        if (closes_isolate(chars[end]) && --open == 0) break;
      }
      const std::size_t inner_last = end;
      if (end < last) ++end;  // the closing U+2069
      resolve_span(chars, i + 1, inner_last, /*base_rtl=*/false, static_cast<std::uint8_t>(depth + 1), out);
      units.push_back({i, end, CharDirection::neutral});
      i = end;
      continue;
    }
    units.push_back({i, i + 1, char_direction(chars[i])});
    ++i;
  }
  std::vector<bool> unit_rtl(units.size());
  for (std::size_t u = 0; u < units.size();) {
    if (units[u].cls != CharDirection::neutral) {
      unit_rtl[u] = units[u].cls == CharDirection::right_to_left;
      ++u;
      continue;
    }
    std::size_t end = u;
    while (end < units.size() && units[end].cls == CharDirection::neutral) ++end;
    const bool before = u == 0 ? base_rtl : static_cast<bool>(unit_rtl[u - 1]);
    const bool after = end == units.size() ? base_rtl : units[end].cls == CharDirection::right_to_left;
    const bool dir = before == after ? before : base_rtl;
    for (std::size_t k = u; k < end; ++k) unit_rtl[k] = dir;
    u = end;
  }
  for (std::size_t u = 0; u < units.size(); ++u) {
    const bool isolate = units[u].end - units[u].start > 1 || opens_isolate(chars[units[u].start]);
    if (isolate) {
      // Only the isolate's own two characters take the outer direction.
      out.rtl[units[u].start] = unit_rtl[u];
      out.isolates[units[u].start] = depth;
      if (units[u].end - 1 > units[u].start && closes_isolate(chars[units[u].end - 1])) {
        out.rtl[units[u].end - 1] = unit_rtl[u];
        out.isolates[units[u].end - 1] = depth;
      }
      continue;
    }
    out.rtl[units[u].start] = unit_rtl[u];
    out.isolates[units[u].start] = depth;
  }
}

Resolved resolve_directions(const std::vector<char32_t>& chars, bool base_rtl) {
  Resolved out{std::vector<bool>(chars.size()), std::vector<std::uint8_t>(chars.size(), 0)};
  resolve_span(chars, 0, chars.size(), base_rtl, 0, out);
  return out;
}

bool holds_arabic_block(std::string_view text) {
  for (size_t pos = 0; pos < text.size();)
    if (is_arabic_block(nv::decode_utf8(text, pos))) return true;
  return false;
}

std::string mirrored(std::string_view text, bool reverse) {
  std::vector<char32_t> chars = decode_all(text);
  if (reverse) std::reverse(chars.begin(), chars.end());
  std::string out;
  out.reserve(text.size());
  for (char32_t c : chars) nv::append_utf8(out, mirror_bracket(c));
  return out;
}

struct MeasuredRun {
  DirectionRun run;
  std::vector<std::shared_ptr<const TextPiece>> pieces;  // left to right
  float width = 0.0f;
};

std::shared_ptr<const TextPiece> share(TextPiece piece) {
  return std::make_shared<const TextPiece>(std::move(piece));
}

MeasuredRun measure_run(const PieceMaker& maker, DirectionRun run, float space_width) {
  MeasuredRun m;
  if (run.is_space) {
    m.width = std::max(space_width, 1.0f);  // a space run is one character
    m.run = std::move(run);
    return m;
  }
  const bool arabic = holds_arabic_block(run.text);
  if (run.right_to_left && arabic) {
    m.pieces.push_back(share(maker.lay_out_arabic(mirrored(run.text, /*reverse=*/false))));
  } else if (run.right_to_left) {
    m.pieces.push_back(share(maker.lay_out(mirrored(run.text, /*reverse=*/true))));
  } else if (arabic) {
    // Arabic-Indic digits: one piece per digit so that no shaping joins them.
    std::string one;
    for (size_t pos = 0; pos < run.text.size();) {
      one.clear();
      nv::append_utf8(one, nv::decode_utf8(run.text, pos));
      m.pieces.push_back(share(maker.lay_out(one)));
    }
  } else {
    m.pieces.push_back(share(maker.lay_out(run.text)));
  }
  for (const auto& p : m.pieces) m.width += p->width;
  m.run = std::move(run);
  return m;
}

// Greedy word wrap. Returns [first, last) run ranges, one per row.
std::vector<std::pair<size_t, size_t>> wrap_runs(const std::vector<MeasuredRun>& runs, bool base_rtl,
                                                 float max_width) {
  auto is_break = [&](size_t i) { return runs[i].run.is_space && runs[i].run.right_to_left == base_rtl; };
  std::vector<std::pair<size_t, size_t>> rows;
  const size_t n = runs.size();
  size_t row_start = 0;
  float row_width = 0.0f;
  size_t i = 0;
  while (i < n) {
    while (i < n && is_break(i)) row_width += runs[i++].width;
    if (i == n) break;
    const size_t word = i;
    float word_width = 0.0f;
    while (i < n && !is_break(i)) word_width += runs[i++].width;
    if (row_width + word_width > max_width && word > row_start &&
        std::any_of(runs.begin() + row_start, runs.begin() + word,
                    [](const MeasuredRun& r) { return !r.run.is_space; })) {
      rows.emplace_back(row_start, word);
      row_start = word;
      row_width = 0.0f;
    }
    row_width += word_width;
  }
  rows.emplace_back(row_start, n);
  return rows;
}

// The embedding level of a run: outside isolates, right-to-left runs 1 and
// left-to-right runs 2 in a right-to-left text (0 in a left-to-right one);
// inside n isolates, 2n for left to right and 2n + 1 for right to left, so
// that an isolate's content stays together and in its own order.
std::uint8_t run_level(const DirectionRun& run, bool base_rtl) {
  if (run.isolates > 0) return static_cast<std::uint8_t>(2 * run.isolates + (run.right_to_left ? 1 : 0));
  return base_rtl ? (run.right_to_left ? 1 : 2) : (run.right_to_left ? 1 : 0);
}

TextRow build_row(const std::vector<MeasuredRun>& runs, size_t first, size_t last, bool base_rtl,
                  float line_height) {
  while (first < last && runs[first].run.is_space) ++first;
  while (last > first && runs[last - 1].run.is_space) --last;
  std::vector<std::uint8_t> levels;
  for (size_t i = first; i < last; ++i) levels.push_back(run_level(runs[i].run, base_rtl));
  TextRow row;
  float tallest = line_height;
  float x = 0.0f;
  for (size_t k : visual_run_order(levels)) {
    const MeasuredRun& r = runs[first + k];
    if (r.run.is_space) {
      x += r.width;
      continue;
    }
    for (const auto& piece : r.pieces) {
      row.pieces.push_back({piece, x});
      x += piece->width;
      tallest = std::max(tallest, piece->height);
    }
  }
  row.width = x;
  row.height = tallest + 2.0f;
  return row;
}

}  // namespace

std::vector<DirectionRun> split_bidi_runs(std::string_view text, bool right_to_left) {
  const std::vector<char32_t> chars = decode_all(text);
  const Resolved resolved = resolve_directions(chars, right_to_left);
  std::vector<DirectionRun> runs;
  char32_t previous = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (is_never_drawn(c)) continue;
    const bool rtl = resolved.rtl[i];
    const std::uint8_t isolates = resolved.isolates[i];
    bool fresh = runs.empty() || rtl != runs.back().right_to_left || isolates != runs.back().isolates ||
                 c == U' ' || runs.back().is_space;
    if (!fresh && rtl && is_arabic_block(c) != is_arabic_block(previous)) fresh = true;
    if (fresh) runs.push_back({std::string(), rtl, c == U' ', isolates});
    nv::append_utf8(runs.back().text, c);
    previous = c;
  }
  return runs;
}

std::vector<std::size_t> visual_run_order(std::span<const std::uint8_t> levels) {
  std::vector<std::size_t> order(levels.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (levels.empty()) return order;
  std::vector<std::uint8_t> at(levels.begin(), levels.end());  // level of the run at each position
  const std::uint8_t highest = *std::max_element(at.begin(), at.end());
  for (int level = highest; level >= 1; --level) {
    for (size_t i = 0; i < at.size();) {
      if (at[i] < level) {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < at.size() && at[end] >= level) ++end;
      std::reverse(order.begin() + i, order.begin() + end);
      std::reverse(at.begin() + i, at.begin() + end);
      i = end;
    }
  }
  return order;
}

BidiTextLayout layout_bidi_text(const PieceMaker& maker, std::string_view text, bool right_to_left,
                                float max_width) {
  const float line_height = maker.lay_out(" ").height;
  const float space_width = maker.lay_out("a a").width - maker.lay_out("aa").width;

  BidiTextLayout out;
  out.font = maker.font();
  out.font_size = maker.font_size();
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    const std::string_view line = text.substr(start, nl == std::string_view::npos ? text.npos : nl - start);

    std::vector<MeasuredRun> runs;
    for (DirectionRun& run : split_bidi_runs(line, right_to_left))
      runs.push_back(measure_run(maker, std::move(run), space_width));
    for (const auto& [first, last] : wrap_runs(runs, right_to_left, max_width))
      out.rows.push_back(build_row(runs, first, last, right_to_left, line_height));

    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  for (const TextRow& row : out.rows) {
    out.width = std::max(out.width, row.width);
    out.height += row.height;
  }
  return out;
}

std::vector<PiecePlacement> place_bidi_text(const BidiTextLayout& layout, float left, float top, float right,
                                            TextAlign align) {
  std::vector<PiecePlacement> out;
  float y = top;
  for (const TextRow& row : layout.rows) {
    float x0 = left;
    if (align == TextAlign::centre) x0 = (left + right) * 0.5f - row.width * 0.5f;
    if (align == TextAlign::right) x0 = right - row.width;
    for (const PlacedPiece& p : row.pieces) {
      if (p.piece->glyphs.empty()) continue;
      out.push_back({p.piece.get(), x0 + p.x, y + (row.height - 2.0f - p.piece->height) * 0.5f});
    }
    y += row.height;
  }
  return out;
}

}  // namespace nv::kit
