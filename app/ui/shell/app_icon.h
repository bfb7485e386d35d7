#pragma once
// The application icon: the window icon, the texture of the About window and the
// splash logo, from a PNG image stored in the program.
//
// Pure functions; any thread.

#include <optional>
#include <span>

#include "ui/shell/window_surface.h"

namespace nv {

inline constexpr int kAppIconSize = 132;

// The stored PNG (1024 x 1024, 8-bit RGBA): app_icon.png beside this file,
// turned into bytes at build time (cmake/embed_file.cmake).
std::span<const unsigned char> app_icon_png();

// Decodes a PNG (or JPEG, BMP) into 8-bit RGBA; none when it does not decode.
std::optional<RgbaImage> decode_image(std::span<const unsigned char> bytes);

// `image` resized to width x height with a Lanczos filter of window 3 (the
// colours weighted by alpha, so transparent edges do not darken).
RgbaImage resize_lanczos3(const RgbaImage& image, int width, int height);

// The icon as 132 x 132 RGBA pixels; none when the stored image does not decode.
std::optional<RgbaImage> load_app_icon();

}  // namespace nv
