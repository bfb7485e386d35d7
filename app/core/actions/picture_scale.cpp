/*
 * Scales RGBA pictures in two passes, first down the columns and then along the rows. fit_picture
 * takes the target size from fitted_picture_size and resamples only when it differs.
 * resample_picture asks make_taps once per axis for the source pixels and weights behind each
 * target position, blends source rows into one float row, then blends that row into target pixels.
 * Colours stay multiplied by alpha from the first pass until the last division.
 */
#include "core/actions/picture_scale.h"

#include <algorithm>
#include <cmath>

namespace nv {
namespace {

// The source pixels one target pixel reads along one axis, with weights that
// add up to 1.
struct Taps {
  int first = 0;
  std::vector<float> weights;
};

std::vector<Taps> make_taps(int src, int dst) {
  std::vector<Taps> taps(static_cast<std::size_t>(dst));
  const double scale = static_cast<double>(src) / dst;
  for (int i = 0; i < dst; ++i) {
    Taps& t = taps[static_cast<std::size_t>(i)];
    if (scale > 1.0) {
      // Shrinking: the share of every source pixel in [i, i + 1) * scale.
      const double lo = i * scale, hi = (i + 1) * scale;
      // With src 5 and dst 2 the scale is 2.5: target 0 covers [0, 2.5), so pixels 0 to 2 get 0.4,
      // 0.4 and 0.2. The min below keeps a hi rounded just above src from adding a pixel past the
      // end.
      const int first = static_cast<int>(std::floor(lo));
      const int last = std::min(src - 1, static_cast<int>(std::ceil(hi)) - 1);
      t.first = first;
      for (int s = first; s <= last; ++s) {
        const double cover = std::min<double>(hi, s + 1) - std::max<double>(lo, s);
        t.weights.push_back(static_cast<float>(std::max(cover, 0.0) / scale));
      }
    } else {
      // Enlarging: between the two source centres around this target centre.
      const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, static_cast<double>(src - 1));
      // Pixel centres lie at half positions, hence the two 0.5 shifts. From 2 to 4 pixels, target
      // 1 lands at 0.25 and weighs its neighbours 0.75 and 0.25; target 0 lands at -0.25 and is
      // clamped to the edge pixel.
      const int first = static_cast<int>(std::floor(centre));
      const float frac = static_cast<float>(centre - first);
      t.first = first;
      t.weights.push_back(1.0f - frac);
      // At the last source pixel frac is 0, so leaving out the neighbour keeps the sum at 1.
      if (first + 1 < src) t.weights.push_back(frac);
    }
  }
  return taps;
}

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f))); }

}  // namespace

PictureSize fitted_picture_size(int width, int height, int box_width, int box_height) {
  if (width <= 0 || height <= 0) return PictureSize{1, 1};
  const double scale =
      std::min({1.0, static_cast<double>(box_width) / width, static_cast<double>(box_height) / height});
  // A 10000 × 2 picture scales by 0.16; its height rounds to 0 and is raised to 1.
  const auto side = [&](int n) { return std::max(1, static_cast<int>(std::lround(n * scale))); };
  return PictureSize{side(width), side(height)};
}

PreviewImage resample_picture(const PreviewImage& image, int width, int height) {
  PreviewImage out;
  out.width = std::max(width, 1);
  out.height = std::max(height, 1);
  out.rgba.assign(std::size_t(out.width) * std::size_t(out.height) * 4, 0);
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() < std::size_t(image.width) * std::size_t(image.height) * 4) {
    return out;
  }
  const std::vector<Taps> xt = make_taps(image.width, out.width);
  const std::vector<Taps> yt = make_taps(image.height, out.height);
  const std::size_t sw = static_cast<std::size_t>(image.width);
  std::vector<float> row(sw * 4);
  for (int y = 0; y < out.height; ++y) {
    // The source rows of this target row, blended, colours weighted by alpha.
    std::fill(row.begin(), row.end(), 0.0f);
    const Taps& ty = yt[static_cast<std::size_t>(y)];
    for (std::size_t k = 0; k < ty.weights.size(); ++k) {
      const std::uint8_t* src = &image.rgba[(std::size_t(ty.first) + k) * sw * 4];
      const float w = ty.weights[k];
      for (std::size_t x = 0; x < sw; ++x) {
        const float a = src[x * 4 + 3] * w;
        row[x * 4 + 0] += src[x * 4 + 0] * a;
        row[x * 4 + 1] += src[x * 4 + 1] * a;
        row[x * 4 + 2] += src[x * 4 + 2] * a;
        row[x * 4 + 3] += a;
      }
    }
    std::uint8_t* dst = &out.rgba[std::size_t(y) * std::size_t(out.width) * 4];
    for (int x = 0; x < out.width; ++x) {
      const Taps& tx = xt[static_cast<std::size_t>(x)];
      float acc[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < tx.weights.size(); ++k) {
        const float* s = &row[(std::size_t(tx.first) + k) * 4];
        for (int c = 0; c < 4; ++c) acc[c] += s[c] * tx.weights[k];
      }
      std::uint8_t* o = dst + std::size_t(x) * 4;
      // Dividing by the blended alpha undoes the weighting, and a zero alpha must not divide. Half
      // opaque red, half transparent stays 255 red with alpha 128.
      for (int c = 0; c < 3; ++c) o[c] = acc[3] > 0.0f ? to_byte(acc[c] / acc[3]) : 0;
      o[3] = to_byte(acc[3]);
    }
  }
  return out;
}

PreviewImage fit_picture(const PreviewImage& image) {
  const PictureSize size = fitted_picture_size(image.width, image.height);
  if (size.width == image.width && size.height == image.height) return image;
  return resample_picture(image, size.width, size.height);
}

}  // namespace nv
