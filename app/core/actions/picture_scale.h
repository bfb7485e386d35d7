#pragma once
// Bringing a preview picture to the size the preview window stores and
// uploads: scaled down by one factor so that it just fits a box
// (1600 × 1200), its aspect ratio kept. Smaller pictures keep their own size:
// an enlarged copy would only be drawn blurred.
//
// Shrinking averages the source pixels each target pixel covers (so fine
// detail turns grey rather than into moiré); enlarging interpolates linearly
// between the nearest pixels. Colours are weighted by alpha, so transparent
// edges do not darken. One row of the source's width is all the extra memory
// it takes, whatever the picture's height.
//
// Pure functions; any thread.

#include "core/actions/preview_picture.h"

namespace nv {

inline constexpr int kPreviewBoxWidth = 1600;
inline constexpr int kPreviewBoxHeight = 1200;

struct PictureSize;

// The size `width` × `height` takes when scaled by the smallest of 1,
// box_width / width and box_height / height: each side rounded to the nearest
// pixel, at least 1.
PictureSize fitted_picture_size(int width, int height, int box_width = kPreviewBoxWidth,
                                int box_height = kPreviewBoxHeight);

// `image` resampled to `width` × `height` (both at least 1).
PreviewImage resample_picture(const PreviewImage& image, int width, int height);

// `image` brought to its fitted_picture_size() (itself when that is its size).
PreviewImage fit_picture(const PreviewImage& image);

}  // namespace nv
