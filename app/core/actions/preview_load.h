#pragma once
// Loading one local file for the preview window: text files as text (UTF-8,
// or UTF-16 with a byte-order mark), PNG, JPEG and BMP files as a picture
// brought to fit 1600 × 1200, and a short translated message for everything
// else.
//
// Only the first 256 KiB of a text are read (the preview says when it was
// cut); picture files over 32 MiB are not decoded, and the decoder is held to
// 8192 × 8192 pixels and 128 MiB (preview_picture.h). The file is looked at
// by name first (a folder, a device or a pipe is never opened), then opened
// non-blocking and judged by its descriptor, so a file swapped for a FIFO or a
// device in between never blocks the loader.
//
// Threads: blocking; runs on the preview's loader thread. Pure apart from
// reading the file.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/actions/preview_picture.h"

namespace nv {

// Bytes of a text that the preview shows, at most; one more is read to learn
// whether the file was cut.
inline constexpr std::size_t kPreviewTextBytes = 262144;
// Picture files larger than this are not decoded.
inline constexpr std::uint64_t kPreviewPictureFileBytes = 33554432;

struct PreviewText {
  std::string text;  // UTF-8
  bool operator==(const PreviewText&) const = default;
};
// A loading, refusal or error message, translated.
struct PreviewMessage {
  std::string text;
  bool operator==(const PreviewMessage&) const = default;
};
using PreviewContent = std::variant<PreviewText, PreviewMessage, PreviewImage>;

// The size and modification time the header line shows; mtime is kMissingTime
// when the time could not be read or lies before 1970.
struct PreviewFileFacts {
  std::uint64_t size = 0;
  std::int64_t mtime = 0;
  bool operator==(const PreviewFileFacts&) const = default;
};

struct PreviewLoad {
  std::optional<PreviewFileFacts> facts;  // none when the metadata could not be read
  PreviewContent content;
};

PreviewLoad load_preview(const std::string& path);

// The text a preview shows for file bytes read from the start of a file
// (at most kPreviewTextBytes + 1 of them), or nullopt when they are no text.
std::optional<std::string> preview_text_of(std::string_view bytes);

// Pairs of bytes as 16-bit units, the second byte first when `big_endian` is
// false; an odd last byte is dropped.
std::vector<char16_t> utf16_units_from_bytes(std::span<const std::uint8_t> bytes, bool big_endian);

// UTF-16 units as UTF-8, each unpaired surrogate as U+FFFD.
std::string utf8_from_utf16(std::span<const char16_t> units);

}  // namespace nv
