#pragma once
// Decoding a picture for the preview window: PNG, JPEG and BMP only, the
// format recognised from the bytes themselves (a PNG named .jpg decodes).
//
// Pictures come from anywhere on the disk, so the decoder is held to limits
// before and while it works: the header is read first and a picture wider or
// taller than 8192 pixels, or one whose pixels alone would pass the decoder's
// memory budget (128 MiB), is refused without decoding; during decoding every
// allocation of the decoder counts against the same budget and one past it
// fails the decoding instead of growing the process.
//
// The decoder is stb_image, compiled in preview_picture.cpp alone with
// only the three formats and its own (static) symbols.
//
// Threads: any thread; each call has its own budget.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace nv {

// 8-bit RGBA pixels (straight alpha), rows top to bottom.
struct PreviewImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  bool operator==(const PreviewImage&) const = default;
};

struct PictureLimits {
  int max_width = 8192;
  int max_height = 8192;
  std::uint64_t max_decoder_bytes = 134217728;  // 128 MiB
};

// Width and height as the header states them, or why the bytes are no
// picture of the three formats. Reads only the header.
struct PictureSize {
  int width = 0;
  int height = 0;
};
std::expected<PictureSize, std::string> picture_size(std::span<const std::uint8_t> bytes);

// The decoded picture, or the (untranslated) reason why not: not a picture
// of the three formats or damaged (the decoder's words), too wide or tall,
// over the memory budget.
std::expected<PreviewImage, std::string> decode_picture(std::span<const std::uint8_t> bytes,
                                                        const PictureLimits& limits = {});

}  // namespace nv
