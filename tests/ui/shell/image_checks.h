#pragma once
// Checks on captured window images.

#include <cstdint>
#include <set>

#include "ui/shell/window_surface.h"

namespace nv::test {

// Number of distinct opaque colours in the image (a blank image has one).
inline size_t distinct_colours(const RgbaImage& image) {
  std::set<std::uint32_t> colours;
  for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    colours.insert(image.pixels[i] | image.pixels[i + 1] << 8 | image.pixels[i + 2] << 16);
  }
  return colours.size();
}

}  // namespace nv::test
