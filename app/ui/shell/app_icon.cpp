/*
 * Decodes an image from memory and resizes it with a Lanczos filter, which together give the
 * application icon as a square of kAppIconSize. decode_image yields four bytes per pixel, and
 * resize_lanczos3 filters them along one axis and then the other, with weights from make_taps.
 * Colours are multiplied by alpha before filtering and divided by it afterwards.
 */
#include "ui/shell/app_icon.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <stb_image.h>

namespace nv {
namespace {

double lanczos3(double x) {
  x = std::fabs(x);
  // The formula would divide zero by zero here; its limit is 1.
  if (x < 1e-12) return 1.0;
  if (x >= 3.0) return 0.0;
  const double px = std::numbers::pi * x;
  return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// Weights of one output sample along one axis: the source indices it reads and
// their normalised weights.
struct Taps {
  int first = 0;
  std::vector<double> weights;
};

std::vector<Taps> make_taps(int src, int dst) {
  std::vector<Taps> taps(static_cast<size_t>(dst));
  const double scale = static_cast<double>(src) / dst;
  // Shrinking 256 to 64 gives scale 4 and support 12. Output sample 0 has its centre at 2 and
  // reads sources 0 to 14, the range being cut at the image's edge.
  const double support = 3.0 * std::max(scale, 1.0);  // widened when shrinking
  const double stretch = std::max(scale, 1.0);
  for (int i = 0; i < dst; ++i) {
    const double center = (i + 0.5) * scale;
    int lo = std::max(0, static_cast<int>(std::floor(center - support)));
    int hi = std::min(src - 1, static_cast<int>(std::ceil(center + support)));
    Taps& t = taps[static_cast<size_t>(i)];
    t.first = lo;
    double sum = 0.0;
    for (int s = lo; s <= hi; ++s) {
      double w = lanczos3((s + 0.5 - center) / stretch);
      t.weights.push_back(w);
      sum += w;
    }
    // Dividing by the sum keeps flat areas at their value, also at the edges where part of the
    // filter is cut off.
    if (sum != 0.0) {
      for (double& w : t.weights) w /= sum;
    }
  }
  return taps;
}

}  // namespace

std::optional<RgbaImage> decode_image(std::span<const unsigned char> bytes) {
  // The decoder takes the length as an int, so larger input is refused before the cast.
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
  int w = 0, h = 0, channels = 0;
  // The final 4 asks for RGBA whatever the source holds, so the copy below can count on four bytes
  // per pixel.
  unsigned char* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (data == nullptr) return std::nullopt;
  RgbaImage image;
  image.width = w;
  image.height = h;
  image.pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return image;
}

RgbaImage resize_lanczos3(const RgbaImage& image, int width, int height) {
  RgbaImage out;
  out.width = width;
  out.height = height;
  // A size of zero or less on either side returns here with zeroed pixels; max keeps a negative
  // size from becoming a huge unsigned one.
  out.pixels.assign(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 4, 0);
  if (image.width <= 0 || image.height <= 0 || width <= 0 || height <= 0) return out;

  // Premultiplied floating-point copy.
  const size_t sw = static_cast<size_t>(image.width), sh = static_cast<size_t>(image.height);
  std::vector<double> src(sw * sh * 4);
  for (size_t i = 0; i < sw * sh; ++i) {
    const double a = image.pixels[i * 4 + 3] / 255.0;
    // Weighting by alpha keeps the colour stored in fully transparent pixels from bleeding into
    // visible edges.
    for (int c = 0; c < 3; ++c) src[i * 4 + c] = image.pixels[i * 4 + c] / 255.0 * a;
    src[i * 4 + 3] = a;
  }
  // Horizontal pass, then vertical.
  const auto xt = make_taps(image.width, width);
  const auto yt = make_taps(image.height, height);
  // Already the output's width but still the source's height.
  std::vector<double> mid(static_cast<size_t>(width) * sh * 4, 0.0);
  for (size_t y = 0; y < sh; ++y) {
    for (int x = 0; x < width; ++x) {
      const Taps& t = xt[static_cast<size_t>(x)];
      double* d = &mid[(y * width + x) * 4];
      for (size_t k = 0; k < t.weights.size(); ++k) {
        const double* s = &src[(y * sw + t.first + k) * 4];
        for (int c = 0; c < 4; ++c) d[c] += s[c] * t.weights[k];
      }
    }
  }
  for (int y = 0; y < height; ++y) {
    const Taps& t = yt[static_cast<size_t>(y)];
    for (int x = 0; x < width; ++x) {
      double acc[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < t.weights.size(); ++k) {
        const double* s = &mid[((t.first + k) * width + x) * 4];
        for (int c = 0; c < 4; ++c) acc[c] += s[c] * t.weights[k];
      }
      // The filter has negative weights, so sums can fall outside 0 to 1.
      const double a = std::clamp(acc[3], 0.0, 1.0);
      std::uint8_t* o = &out.pixels[(static_cast<size_t>(y) * width + x) * 4];
      for (int c = 0; c < 3; ++c) {
        // A colour sum of 0.25 at alpha 0.5 gives 0.5, stored as 128; zero alpha gives black
        // instead of a division by zero.
        const double straight = a > 0.0 ? acc[c] / a : 0.0;
        o[c] = static_cast<std::uint8_t>(std::lround(std::clamp(straight, 0.0, 1.0) * 255.0));
      }
      o[3] = static_cast<std::uint8_t>(std::lround(a * 255.0));
    }
  }
  return out;
}

std::optional<RgbaImage> load_app_icon() {
  auto decoded = decode_image(app_icon_png());
  if (!decoded) return std::nullopt;
  // Both sides are set to the same size, so a source that is not square would be stretched.
  return resize_lanczos3(*decoded, kAppIconSize, kAppIconSize);
}

}  // namespace nv
