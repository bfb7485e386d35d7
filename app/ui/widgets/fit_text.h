#pragma once
// Shortening a text or path to a width: the longest prefix, cut on a character
// boundary, that fits with "…" after it.
//
// Thread safety: pure function, callable from any thread.

#include <string_view>

#include "kit/text/bidi_controls.h"
#include "ui/text/bidi_galley.h"
#include "kit/text/glyph_metrics.h"

namespace nv {

// U+2026, the mark of a shortened text.
inline constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// Lays `text` out with `layout_path_text` (path_label_layout.h). When it fits
// in `width` it is returned whole and not marked elided. Otherwise the result
// shows the longest prefix that fits followed by "…", is marked elided and
// keeps the whole text as its text; when not even "…" fits, "…" alone comes
// back, wider than `width`. An empty text comes back empty whatever the
// width. About log2(characters + 1) + 2 layouts; for a text longer than
// 1 KiB the layouts cover only about twice what fits in `width`, however long
// the text is.
TextGalley fit_text_to_width(const GlyphMetrics& metrics, std::string_view text, bool path,
                             float width,
                             FormattingPolicy policy = FormattingPolicy::kProgramText);

}  // namespace nv
