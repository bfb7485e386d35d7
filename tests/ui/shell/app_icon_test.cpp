/*
 * Follows the icon from its stored PNG bytes through decoding to the scaled image, then tests the
 * resampler alone on small hand-built buffers of four bytes per pixel in row order. Decoding and
 * loading signal failure by a false result, which is checked before the image is read.
 */
#include "ui/shell/app_icon.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

TEST(AppIcon, StoredImageIsA1024SquarePng) {
  auto png = app_icon_png();
  ASSERT_GT(png.size(), 8u);
  // Byte 0 of the PNG signature is 0x89, so the letter sits at index 1.
  EXPECT_EQ(png[1], 'P');
  auto decoded = decode_image(png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 1024);
  EXPECT_EQ(decoded->height, 1024);
}

TEST(AppIcon, LoadsAt132WithAnOpaqueMiddleAndClearCorners) {
  auto icon = load_app_icon();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, kAppIconSize);
  EXPECT_EQ(icon->height, kAppIconSize);
  ASSERT_EQ(icon->pixels.size(), 132u * 132u * 4u);
  auto alpha = [&](int x, int y) { return icon->pixels[(static_cast<size_t>(y) * 132 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(66, 66), 255);
  EXPECT_EQ(alpha(0, 0), 0);
}

TEST(DecodeImage, RejectsDamagedData) {
  const unsigned char junk[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
  EXPECT_FALSE(decode_image(junk));
  EXPECT_FALSE(decode_image({}));
  auto png = app_icon_png();
  // A third of the file still starts with a correct signature, so rejecting it takes more than a
  // look at the first bytes.
  EXPECT_FALSE(decode_image(png.first(png.size() / 3)));
}

TEST(ResizeLanczos3, KeepsAFlatColourFlat) {
  RgbaImage flat{50, 30, {}};
  for (int i = 0; i < 50 * 30; ++i) flat.pixels.insert(flat.pixels.end(), {200, 100, 50, 255});
  // The sizes shrink, keep and enlarge the source. Lanczos weights can be negative and are cut off
  // at the borders, so a flat colour survives only if each output pixel's weights add up to one.
  for (auto [w, h] : {std::pair{10, 7}, std::pair{50, 30}, std::pair{120, 90}}) {
    RgbaImage out = resize_lanczos3(flat, w, h);
    ASSERT_EQ(out.pixels.size(), static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < out.pixels.size(); i += 4) {
      ASSERT_EQ(out.pixels[i], 200) << w << "x" << h << " at " << i / 4;
      ASSERT_EQ(out.pixels[i + 1], 100);
      ASSERT_EQ(out.pixels[i + 2], 50);
      ASSERT_EQ(out.pixels[i + 3], 255);
    }
  }
}

TEST(ResizeLanczos3, TransparentNeighboursDoNotDarkenColour) {
  // White opaque left half, black fully transparent right half: every pixel
  // that keeps some alpha stays white.
  RgbaImage image{40, 4, {}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 40; ++x) {
      if (x < 20) {
        image.pixels.insert(image.pixels.end(), {255, 255, 255, 255});
      } else {
        image.pixels.insert(image.pixels.end(), {0, 0, 0, 0});
      }
    }
  }
  RgbaImage out = resize_lanczos3(image, 10, 1);
  for (int x = 0; x < 10; ++x) {
    const std::uint8_t* p = &out.pixels[static_cast<size_t>(x) * 4];
    if (p[3] > 8) {
      EXPECT_GE(p[0], 250) << "x " << x << " alpha " << int(p[3]);
    }
  }
}

TEST(ResizeLanczos3, EmptyInputGivesTransparentOutput) {
  RgbaImage out = resize_lanczos3(RgbaImage{}, 3, 2);
  EXPECT_EQ(out.width, 3);
  // 3 * 2 pixels of 4 bytes make 24 zero bytes.
  EXPECT_EQ(out.pixels, std::vector<std::uint8_t>(24, 0));
}

}  // namespace
}  // namespace nv
