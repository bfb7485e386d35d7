/*
 * Writes small files into a TempDir and checks what the preview loader makes of each: text, a
 * scaled picture or a message, along with the file's size and time. The extension decides whether
 * a file is treated as a picture, and its bytes decide how it is decoded or whether it counts as
 * text. Later tests call the decoder and the scaler directly, with hand-built bytes and tight
 * budgets, to reach cases that loading a normal file would not show. Text and error messages are
 * compared in full, so a change of wording in the loader has to be repeated here.
 */
#include "core/actions/preview_load.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/actions/picture_scale.h"
#include "core/archive/archive_fixtures.h"
#include "core/base/missing_time.h"
#include "core/actions/picture_fixtures.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

using nv::testing::TempDir;

const std::string kNotText =
    "Content preview supports text and PNG/JPEG/BMP images. Use Open file or Open with for this format.";
const std::string kCutNote = "\n\n[Preview limited to the first 256 KB]";

// Gives failed checks a short summary instead of the whole content, which may be 256 KB of text or
// megabytes of pixels. std::get cannot throw for an image, since the other two kinds have returned
// by then.
std::string describe(const PreviewContent& c) {
  if (auto* t = std::get_if<PreviewText>(&c)) return "text(" + std::to_string(t->text.size()) + " bytes)";
  if (auto* m = std::get_if<PreviewMessage>(&c)) return "message: " + m->text;
  const auto& i = std::get<PreviewImage>(c);
  return "image " + std::to_string(i.width) + "x" + std::to_string(i.height);
}

TEST(PreviewLoad, Texts) {
  TempDir dir("nvfind-preview");
  // Exactly as long as the read limit, so one byte more is the smallest file that gets cut.
  const std::string full(kPreviewTextBytes, 'a');
  const std::string e_acute = "\xC3\xA9";
  // Rows with embedded NULs pass an explicit length, because a plain literal would end at the
  // first one. In surrogate.txt an unpaired high surrogate turns into U+FFFD. In nul-after-cut.txt
  // the NUL lies past the limit and is not judged. In impossible-tail.txt the limit also falls
  // after an odd byte, but 0xC0 can start no valid character, so it isn't excused as a cut one. A
  // .gif gets no picture treatment: its bytes are judged like any other text.
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> want;  // the text, or none for the not-text message
  } cases[] = {
      {"empty.txt", "", ""},
      {"exact.txt", full, full},
      {"one-more.txt", full + "b", full + kCutNote},
      {"utf16le.txt", std::string("\xFF\xFEh\0i\0\x01", 7), "hi"},  // the odd last byte is dropped
      {"utf16be.txt", std::string("\xFE\xFF\0h\0i", 6), "hi"},
      {"surrogate.txt", std::string("\xFF\xFE\x00\xD8" "a\0", 6), "\xEF\xBF\xBD" "a"},
      {"nul-at-10.txt", std::string("0123456789\0rest", 15), std::nullopt},
      {"nul-after-cut.txt", full + std::string(1, '\0'), full + kCutNote},
      {"control.txt", "a\x01z", std::nullopt},
      {"allowed.txt", "tab\there\r\nfeed\x0c\x7f", "tab\there\r\nfeed\x0c\x7f"},
      {"bom.txt", "\xEF\xBB\xBF\xEF\xBB\xBFhello", "hello"},
      {"arabic.txt", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"},
      // The read limit falls inside a character: the text ends before it.
      {"cut-char.txt", std::string(kPreviewTextBytes - 1, 'a') + e_acute + "zz",
       std::string(kPreviewTextBytes - 1, 'a') + kCutNote},
      {"cut-three.txt", std::string(kPreviewTextBytes - 2, 'a') + "\xE2\x82\xAC" "z",
       std::string(kPreviewTextBytes - 2, 'a') + kCutNote},
      // A bad byte before the limit, or a file that simply ends mid-character.
      {"bad-before-cut.txt", "\xC3(" + std::string(kPreviewTextBytes, 'a'), std::nullopt},
      {"ends-mid-char.txt", "abc\xC3", std::nullopt},
      {"impossible-tail.txt", std::string(kPreviewTextBytes - 1, 'a') + "\xC0\x80", std::nullopt},
      {"picture.gif", "GIF89a looks like text", "GIF89a looks like text"},
      {"binary.gif", std::string("GIF89a\x01\0", 8), std::nullopt},
  };
  for (const Case& c : cases) {
    nv::testing::write_bytes(dir / c.name, c.bytes);
    PreviewLoad load = load_preview(dir / c.name);
    ASSERT_TRUE(load.facts) << c.name;
    // The facts give the size on disk, not the length shown: one-more.txt reports one byte over
    // the limit although its text is cut.
    EXPECT_EQ(load.facts->size, c.bytes.size()) << c.name;
    if (c.want) {
      auto* text = std::get_if<PreviewText>(&load.content);
      ASSERT_NE(text, nullptr) << c.name << ": " << describe(load.content);
      // A plain comparison inside EXPECT_TRUE keeps a mismatch from printing both long strings;
      // the byte count is enough to start from.
      EXPECT_TRUE(text->text == *c.want) << c.name << ": " << text->text.size() << " bytes";
    } else {
      EXPECT_EQ(load.content, PreviewContent(PreviewMessage{kNotText})) << c.name;
    }
  }
}

TEST(PreviewLoad, PicturesByExtensionDecodedByContent) {
  TempDir dir("nvfind-preview");
  // The extension is matched without regard to case and only selects the picture path:
  // really-png.jpg still decodes as PNG, and text.bmp is refused instead of being shown as text.
  // wide.png is scaled by 1/5, from 8000 × 1000 to 1600 × 200. The two oversized pictures are
  // built with header_only set, as their size is enough to refuse them.
  struct Case {
    const char* name;
    std::string bytes;
    int width, height;  // 0: an "Image preview unavailable" message
    const char* error = "";
  } cases[] = {
      {"photo.JPG", nv::testing::kJpeg16x8, 16, 8},
      {"really-png.jpg", nv::testing::png_bytes(100, 100), 100, 100},
      {"square.png", nv::testing::png_bytes(100, 100), 100, 100},
      {"wide.png", nv::testing::png_bytes(8000, 1000), 1600, 200},
      {"tiny.BMP", nv::testing::bmp_bytes(2, 3, 10, 20, 30), 2, 3},
      {"too-wide.png", nv::testing::png_bytes(10000, 100, /*header_only=*/true), 0, 0,
       "the picture is larger than 8192 × 8192 pixels"},
      {"too-tall.jpeg", nv::testing::png_bytes(100, 9000, /*header_only=*/true), 0, 0,
       "the picture is larger than 8192 × 8192 pixels"},
      {"broken.png", "\x89PNG\r\n\x1a\nnot really", 0, 0, "Corrupt PNG"},
      {"text.bmp", "just words", 0, 0, "not a PNG, JPEG or BMP picture"},
  };
  for (const Case& c : cases) {
    nv::testing::write_bytes(dir / c.name, c.bytes);
    PreviewLoad load = load_preview(dir / c.name);
    if (c.width == 0) {
      auto* m = std::get_if<PreviewMessage>(&load.content);
      ASSERT_NE(m, nullptr) << c.name << ": " << describe(load.content);
      EXPECT_EQ(m->text, std::string("Image preview unavailable: ") + c.error) << c.name;
      continue;
    }
    auto* image = std::get_if<PreviewImage>(&load.content);
    ASSERT_NE(image, nullptr) << c.name << ": " << describe(load.content);
    EXPECT_EQ(image->width, c.width) << c.name;
    EXPECT_EQ(image->height, c.height) << c.name;
    // Four bytes per pixel with no padding between rows; wide.png ends up with 1600 × 200 × 4 =
    // 1,280,000. The cast makes the whole product std::size_t.
    EXPECT_EQ(image->rgba.size(), std::size_t(c.width) * c.height * 4) << c.name;
  }
  // The BMP's one colour survives decoding, fully opaque.
  PreviewLoad bmp = load_preview(dir / "tiny.BMP");
  // A reference into bmp, so bmp has to stay alive while the pixel is read.
  const auto& px = std::get<PreviewImage>(bmp.content).rgba;
  EXPECT_EQ((std::vector<int>{px[0], px[1], px[2], px[3]}), (std::vector<int>{10, 20, 30, 255}));
}

TEST(PreviewLoad, TooLargePictureFileIsNotRead) {
  TempDir dir("nvfind-preview");
  nv::testing::write_bytes(dir / "huge.png", nv::testing::png_bytes(10, 10));
  // truncate extends the file with zeros and keeps the valid 10 × 10 PNG at its start. A loader
  // that read it could find a good picture, so the message shows that the size was checked first.
  ASSERT_EQ(::truncate((dir / "huge.png").c_str(), kPreviewPictureFileBytes + 1), 0);
  EXPECT_EQ(load_preview(dir / "huge.png").content,
            PreviewContent(PreviewMessage{"Image is too large for preview (32 MB limit). Use Open file."}));
}

TEST(PreviewLoad, WhatIsNoRegularFile) {
  TempDir dir("nvfind-preview");
  ASSERT_EQ(::mkdir((dir / "folder.txt").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  // The link is followed, so it is judged as the character device behind it and gets the same
  // message as the folder and the pipes.
  ASSERT_EQ(::symlink("/dev/null", (dir / "device.txt").c_str()), 0);
  for (const char* name : {"folder.txt", "pipe.txt", "pipe.png", "device.txt"}) {
    PreviewLoad load = load_preview(dir / name);  // a FIFO never blocks: it is never opened
    EXPECT_EQ(load.content, PreviewContent(PreviewMessage{"Select a file to preview its contents."})) << name;
  }
  PreviewLoad missing = load_preview(dir / "missing.txt");
  // Without a successful look at the file there are no facts, and the message carries the system's
  // reason.
  EXPECT_FALSE(missing.facts);
  EXPECT_EQ(missing.content,
            PreviewContent(PreviewMessage{"Cannot preview this file: " + (dir / "missing.txt") +
                                          ": No such file or directory"}));
  // The relative target is resolved from the link's own folder, where missing.txt does not exist,
  // so the link behaves like a missing file.
  ASSERT_EQ(::symlink("missing.txt", (dir / "dangling.txt").c_str()), 0);
  EXPECT_FALSE(load_preview(dir / "dangling.txt").facts);
}

TEST(PreviewLoad, HeaderFacts) {
  TempDir dir("nvfind-preview");
  nv::testing::write_bytes(dir / "a.txt", "12345");
  const struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "a.txt").c_str(), times, 0), 0);
  EXPECT_EQ(load_preview(dir / "a.txt").facts, (PreviewFileFacts{5, 1700000000}));
  const struct timespec before_1970[2] = {{-5, 0}, {-5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "a.txt").c_str(), before_1970, 0), 0);
  // A time before 1970 is reported as the missing-time marker, not as a negative number; the size
  // is unaffected.
  EXPECT_EQ(load_preview(dir / "a.txt").facts, (PreviewFileFacts{5, kMissingTime}));
}

TEST(PreviewPicture, DecoderBudgetAndHeaderChecks) {
  const std::string png = nv::testing::png_bytes(300, 300);
  // Only a view of png's bytes, so png has to stay unchanged and alive until the last decode.
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
  auto size = picture_size(bytes);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 300);
  auto ok = decode_picture(bytes);
  ASSERT_TRUE(ok) << ok.error();
  // 300 × 300 pixels of 4 bytes are 360,000 bytes. The budgets below are set around that figure:
  // 359,999 is one byte short of the pixels, and 361,000 holds them but leaves only 1000 bytes for
  // decoding.
  EXPECT_EQ(ok->rgba.size(), 300u * 300 * 4);
  // The pixels alone pass a small budget: refused from the header.
  auto header = decode_picture(bytes, PictureLimits{8192, 8192, 300 * 300 * 4 - 1});
  ASSERT_FALSE(header);
  // The pixels fit, the decoder's working memory does not.
  auto working = decode_picture(bytes, PictureLimits{8192, 8192, 300 * 300 * 4 + 1000});
  ASSERT_FALSE(working);
  // Both refusals carry the same text, so a caller cannot tell which of the two checks stopped the
  // picture.
  EXPECT_EQ(working.error(), header.error());
  EXPECT_FALSE(decode_picture(std::span<const std::uint8_t>()));
}

// This decoder version writes past its huffman tables when a table segment
// declares more than 256 codes; such a file is refused before it decodes.
TEST(PreviewPicture, OversizedHuffmanTableIsRefused) {
  const std::string& jpeg = nv::testing::kJpeg16x8;
  // The table segment goes in right after the two-byte start marker. Its sixteen counts of 0x20
  // add up to 512 codes, twice the 256 allowed. The rest of the picture is unchanged, so the
  // refusal can only come from this segment.
  const std::string bad = jpeg.substr(0, 2) + std::string("\xFF\xC4\x00\x13\x00", 5) + std::string(16, '\x20') +
                          jpeg.substr(2);
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size());
  EXPECT_EQ(picture_size(bytes), std::unexpected(std::string("Corrupt JPEG")));
  // Reading the size refuses the file as well, so the table check also covers callers that never
  // decode.
  EXPECT_EQ(decode_picture(bytes), std::unexpected(std::string("Corrupt JPEG")));
  // A truncated segment counts the missing bytes as zeros, as the decoder reads them.
  const std::string cut = jpeg.substr(0, 2) + std::string("\xFF\xC4\x01\xA2\x00\x01\x05\xFF\xFF", 9);
  EXPECT_FALSE(picture_size(std::span(reinterpret_cast<const std::uint8_t*>(cut.data()), cut.size())));
  // The same bytes inside an application segment (where profiles and
  // thumbnails live) are data: the picture decodes.
  const std::string app_data = std::string("\xFF\xC4\x00\x13\x00", 5) + std::string(16, '\x20');
  // The segment length has two bytes, high byte first, and counts itself: 21 bytes of data plus 2
  // give 23. The high byte can be a fixed zero only while the data stays this short.
  const std::string with_app = jpeg.substr(0, 2) + "\xFF\xE1" + std::string(1, '\0') +
                               std::string(1, static_cast<char>(app_data.size() + 2)) + app_data + jpeg.substr(2);
  auto decoded = decode_picture(std::span(reinterpret_cast<const std::uint8_t*>(with_app.data()), with_app.size()));
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->width, 16);
}

// An empty data chunk before the others made the decoder copy zero bytes into
// a null buffer, which stops a sanitized build.
TEST(PreviewPicture, EmptyDataChunkFirst) {
  std::string png = nv::testing::png_bytes(5, 4);
  // A PNG chunk begins with a 4-byte length in front of its type, so the chunk starts 4 bytes
  // before the name. Inserting at the name itself would split the chunk.
  const std::size_t idat = png.find("IDAT") - 4;
  // The length of 12 has to be given because the string begins with NULs: 4 bytes of length, 4 of
  // type, no data and 4 of checksum.
  std::string empty_chunk("\0\0\0\0IDAT\x35\xAF\x06\x1E", 12);  // length 0, CRC of "IDAT"
  png.insert(idat, empty_chunk);
  auto decoded = decode_picture(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->width, 5);
}

// Pictures are fitted into 1600 × 1200 with their proportions kept and are not enlarged. For 3200
// × 1200 the width decides: half of each side gives 1600 × 600. For 1 × 8192 the factor is about
// 0.15, which would bring the width to 0, so a side never falls below 1.
TEST(PictureScale, FittedSizes) {
  struct Case {
    int w, h, want_w, want_h;
  } cases[] = {{100, 100, 100, 100},     {8000, 1000, 1600, 200}, {16, 8, 16, 8},  // small ones keep their size
               {320, 200, 320, 200},     {1600, 1200, 1600, 1200}, {3200, 1200, 1600, 600},
               {1, 8192, 1, 1200},       {8192, 1, 1600, 1}};
  for (const Case& c : cases) {
    PictureSize s = fitted_picture_size(c.w, c.h);
    EXPECT_EQ(s.width, c.want_w) << c.w << "x" << c.h;
    EXPECT_EQ(s.height, c.want_h) << c.w << "x" << c.h;
  }
}

TEST(PictureScale, AveragesWhenShrinkingAndKeepsEdgesWhenEnlarging) {
  // Black and white columns average to grey; a transparent pixel does not
  // darken its opaque neighbour.
  PreviewImage stripes{4, 1, {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}};
  PreviewImage grey = resample_picture(stripes, 1, 1);
  // Two columns of 0 and two of 255 average 127.5; the tolerance of 1 allows rounding either way.
  EXPECT_NEAR(grey.rgba[0], 128, 1);
  EXPECT_EQ(grey.rgba[3], 255);
  PreviewImage half{2, 1, {0, 0, 0, 0, 200, 100, 50, 255}};
  PreviewImage one = resample_picture(half, 1, 1);
  // Colours are weighted by alpha, so the fully transparent pixel adds nothing and 200, 100, 50
  // stays. A plain average would give 100, 50, 25. Alpha itself is averaged plainly: 255 / 2 is
  // about 128.
  EXPECT_EQ((std::vector<int>{one.rgba[0], one.rgba[1], one.rgba[2]}), (std::vector<int>{200, 100, 50}));
  EXPECT_NEAR(one.rgba[3], 128, 1);
  PreviewImage big = resample_picture(PreviewImage{1, 1, {9, 8, 7, 255}}, 3, 2);
  // Steps from pixel to pixel and looks at the red byte: with a single source pixel, each of the
  // six results has to repeat its 9, with no fading towards the border.
  for (std::size_t i = 0; i < big.rgba.size(); i += 4) EXPECT_EQ(big.rgba[i], 9);
}

}  // namespace
}  // namespace nv
