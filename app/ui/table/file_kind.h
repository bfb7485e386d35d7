#pragma once
// The kind of file a results row shows an icon for, from the entry's folder
// flag and its lower-case extension (the text after the last "." of the name,
// empty when there is none).
//
// Extensions are compared whole against fixed lists, in the order of the
// enum; the first list that holds the extension decides, and an empty
// extension matches none. "jpe" and "mp" match nothing: items are never
// compared as prefixes.
//
// Thread safety: pure functions; nothing is allocated.

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/shell/theme.h"

namespace nv {

enum class FileKind : std::uint8_t {
  folder,
  program,
  picture,
  audio,
  video,
  compressed,
  system_library,
  other,  // any other extension, or none
};

FileKind file_kind(bool is_folder, std::string_view extension);

// The colour of the band at the bottom of a file's sheet; none for folders
// and for other files (those show three text lines instead).
std::optional<Rgb> file_kind_band(FileKind kind);

}  // namespace nv
