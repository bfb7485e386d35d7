#pragma once
// Laying out a file path so that its folders, names and extensions read left
// to right even when names are Arabic: every name, extension and run of
// separators is laid out on its own and the parts are placed side by side, so
// an extension never moves to the other side of an Arabic name.
//
// Names and paths are outside input: their explicit formatting characters are
// neutral (bidi_controls.h), so a name cannot fake its displayed order.
//
// Thread safety: pure functions, callable from any thread.

#include <cstddef>
#include <string_view>
#include <vector>

#include "kit/text/bidi_controls.h"
#include "ui/text/bidi_galley.h"
#include "ui/text/bidi_layout.h"

namespace nv {

// "/", "\" and U+203A (between a compressed file and a member inside it).
bool is_path_separator(char32_t cp);

struct PathPart {
  size_t start = 0, end = 0;  // byte range in the path
};

// The non-empty parts of `path` in order: for every segment (text up to and
// including a run of separators) its name without the extension, the
// extension, and the separators. A name has an extension when its last "." is
// not its first byte and some character other than trailing whitespace
// follows it: "archive.tar.gz" is "archive.tar" + ".gz"; ".bashrc" and
// "name." have none.
std::vector<PathPart> path_parts(std::string_view path);

// The path as one row, parts side by side left to right.
BidiLayout layout_path_row(const GlyphMetrics& metrics, std::string_view path);

// The same wrapped at `wrap_width`: a row ends before a part that would pass
// it, and a part wider than a whole row is cut between its letters. Every
// row starts at the left edge (a path reads left to right).
BidiLayout layout_path_rows(const GlyphMetrics& metrics, std::string_view path, float wrap_width);

// With `path` set: `layout_path_row`, turned into a galley. Without: the text
// laid out as an ordinary text (no right-to-left preference, no wrapping)
// under `policy`.
TextGalley layout_path_text(const GlyphMetrics& metrics, std::string_view text, bool path,
                            FormattingPolicy policy = FormattingPolicy::kProgramText);

}  // namespace nv
