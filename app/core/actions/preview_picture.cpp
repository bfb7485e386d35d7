#include "core/actions/preview_picture.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fmt/format.h>

namespace nv {
namespace {

// The decoder's allocations of the current call on this thread, held to its
// budget. Each block carries its size in front, so a reallocation knows what
// it gives back.
struct DecoderBudget {
  std::uint64_t used = 0;
  std::uint64_t limit = 0;
  bool exceeded = false;
};
thread_local DecoderBudget* t_budget = nullptr;

constexpr std::size_t kHeader = alignof(std::max_align_t);

void* budget_malloc(std::size_t size) {
  DecoderBudget* b = t_budget;
  if (b == nullptr || size > b->limit - b->used) {
    if (b != nullptr) b->exceeded = true;
    return nullptr;
  }
  // Zero-filled: a JPEG whose scan names a Huffman table it never defined
  // makes the decoder read that table as it finds it. Left over from an
  // earlier picture, its offsets index far outside the table; zeros keep
  // every lookup inside it (found by the fuzzer, which decodes many
  // pictures in one process).
  auto* block = static_cast<unsigned char*>(std::calloc(1, size + kHeader));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  b->used += size;
  return block + kHeader;
}

void budget_free(void* p) {
  if (p == nullptr) return;
  auto* block = static_cast<unsigned char*>(p) - kHeader;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  if (t_budget != nullptr) t_budget->used -= size;
  std::free(block);
}

void* budget_realloc(void* p, std::size_t size) {
  if (p == nullptr) return budget_malloc(size);
  auto* block = static_cast<unsigned char*>(p) - kHeader;
  std::size_t old = 0;
  std::memcpy(&old, block, sizeof old);
  DecoderBudget* b = t_budget;
  if (b == nullptr || (size > old && size - old > b->limit - b->used)) {
    if (b != nullptr) b->exceeded = true;
    return nullptr;
  }
  auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, &size, sizeof size);
  b->used = b->used - old + size;
  return grown + kHeader;
}

// The decoder copies zero bytes into a buffer it has not made yet (an empty
// PNG data chunk first): harmless in practice, undefined by the standard, and
// a stop for the sanitizers. Its copies go through here, which skips empty ones.
void* copy_bytes(void* to, const void* from, std::size_t n) { return n == 0 ? to : std::memcpy(to, from, n); }

}  // namespace
}  // namespace nv

// The one place stb_image is compiled into the program's own code. Its
// functions are static, so they never meet the copy in the system's stb
// library that the window links for its icon.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_FAILURE_USERMSG
#define STBI_MAX_DIMENSIONS 8192
#define STBI_MALLOC(size) nv::budget_malloc(size)
#define STBI_REALLOC(p, size) nv::budget_realloc(p, size)
#define STBI_FREE(p) nv::budget_free(p)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#if defined(__clang__)
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#define memcpy(to, from, n) nv::copy_bytes(to, from, n)
#include <stb/stb_image.h>
#undef memcpy
#pragma GCC diagnostic pop

namespace nv {
namespace {

// Installs a budget for one decoder call on this thread.
class BudgetScope {
 public:
  explicit BudgetScope(std::uint64_t limit) {
    budget_.limit = limit;
    t_budget = &budget_;
  }
  ~BudgetScope() { t_budget = nullptr; }
  BudgetScope(const BudgetScope&) = delete;
  BudgetScope& operator=(const BudgetScope&) = delete;
  const DecoderBudget& budget() const { return budget_; }

 private:
  DecoderBudget budget_;
};

std::string budget_text(std::uint64_t bytes) {
  return fmt::format("the picture needs more than {} MB of memory to decode", bytes >> 20);
}

std::string decoder_reason() {
  const char* reason = stbi_failure_reason();
  // The decoder's own dimension check speaks of corruption; this is the limit.
  if (reason != nullptr && std::strcmp(reason, "Very large image (corrupt?)") == 0)
    return fmt::format("the picture is larger than {0} × {0} pixels", STBI_MAX_DIMENSIONS);
  return reason != nullptr && *reason != '\0' ? reason : "the picture could not be decoded";
}

bool too_long(std::span<const std::uint8_t> bytes) { return bytes.size() > static_cast<std::size_t>(INT_MAX); }

// Whether a JPEG holds a huffman table (DHT) that declares more than the 256
// codes a table holds. The decoder of this stb_image version writes past its
// tables on such a segment; the check that later versions make is made here,
// before the decoder sees the bytes.
//
// The walk visits every marker the decoder can act on, and more: segments
// are skipped by their length, the entropy-coded data after a scan header up
// to the next marker that is neither a stuffed FF 00 nor a restart, and bytes
// between segments one at a time, as the decoder looks for markers through
// damaged data. Where the decoder would give up (an unknown marker, a bad
// length), the walk goes on, so it can only see more tables than the decoder.
class JpegTableWalk {
 public:
  explicit JpegTableWalk(std::span<const std::uint8_t> b) : b_(b) {}

  bool oversized_table() {
    if (!starts_with_image_marker()) return false;  // the decoder sees no JPEG
    bool in_scan = false;
    while (std::optional<std::uint8_t> m = next_marker(in_scan)) {
      in_scan = false;
      if (*m == 0xD9) return false;  // end of image
      if (*m == 0xC4) {
        if (table_segment_oversized()) return true;
        continue;
      }
      const bool segment = *m == 0xDD || *m == 0xDB || (*m >= 0xE0 && *m <= 0xEF) || *m == 0xFE ||
                           (*m >= 0xC0 && *m <= 0xC2) || *m == 0xDA || *m == 0xDC;
      if (!segment) continue;
      pos_ += std::max<std::size_t>(get16(), 2) - 2;
      in_scan = *m == 0xDA;
    }
    return false;
  }

 private:
  // Past the end the decoder reads zeros.
  std::uint8_t get8() { return pos_ < b_.size() ? b_[pos_++] : (pos_++, 0); }
  std::size_t get16() {
    const std::size_t hi = get8();
    return hi << 8 | get8();
  }

  bool starts_with_image_marker() {
    if (b_.empty() || b_[0] != 0xFF) return false;
    while (pos_ < b_.size() && b_[pos_] == 0xFF) ++pos_;
    return get8() == 0xD8;
  }

  // The next FF xx (fill bytes skipped); inside entropy-coded data, stuffed
  // FF 00 and the restart markers are data.
  std::optional<std::uint8_t> next_marker(bool in_scan) {
    while (pos_ < b_.size()) {
      if (b_[pos_++] != 0xFF) continue;
      while (pos_ < b_.size() && b_[pos_] == 0xFF) ++pos_;
      if (pos_ >= b_.size()) return std::nullopt;
      const std::uint8_t m = b_[pos_++];
      if (in_scan && (m == 0x00 || (m >= 0xD0 && m <= 0xD7))) continue;
      return m;
    }
    return std::nullopt;
  }

  // Reads the tables of one DHT segment as the decoder does.
  bool table_segment_oversized() {
    long left = static_cast<long>(get16()) - 2;
    while (left > 0 && pos_ < b_.size()) {
      get8();  // table class and number
      long codes = 0;
      for (int i = 0; i < 16; ++i) codes += get8();
      if (codes > 256) return true;
      pos_ += static_cast<std::size_t>(codes);
      left -= 17 + codes;
    }
    return false;
  }

  std::span<const std::uint8_t> b_;
  std::size_t pos_ = 0;
};

}  // namespace

std::expected<PictureSize, std::string> picture_size(std::span<const std::uint8_t> bytes) {
  if (too_long(bytes)) return std::unexpected("the file is too large");
  if (JpegTableWalk(bytes).oversized_table()) return std::unexpected("Corrupt JPEG");
  // The header readers allocate too (a PNG's chunks, a JPEG's tables).
  BudgetScope scope(std::uint64_t{1} << 24);
  // Each format is asked on its own: the decoder's combined query would
  // report the last format's refusal ("not of any known type") even for a
  // PNG it refused for its size.
  using Test = int (*)(stbi__context*);
  using Info = int (*)(stbi__context*, int*, int*, int*);
  const std::pair<Test, Info> formats[] = {
      {stbi__png_test, stbi__png_info}, {stbi__jpeg_test, stbi__jpeg_info}, {stbi__bmp_test, stbi__bmp_info}};
  const int length = static_cast<int>(bytes.size());
  for (const auto& [test, info] : formats) {
    stbi__context s;
    stbi__start_mem(&s, bytes.data(), length);
    if (test(&s) == 0) continue;
    stbi__start_mem(&s, bytes.data(), length);
    int w = 0, h = 0, comp = 0;
    if (info(&s, &w, &h, &comp) == 0) return std::unexpected(decoder_reason());
    return PictureSize{w, h};
  }
  return std::unexpected("not a PNG, JPEG or BMP picture");
}

std::expected<PreviewImage, std::string> decode_picture(std::span<const std::uint8_t> bytes,
                                                        const PictureLimits& limits) {
  auto size = picture_size(bytes);
  if (!size) return std::unexpected(size.error());
  if (size->width <= 0 || size->height <= 0) return std::unexpected("the picture has no pixels");
  if (size->width > limits.max_width || size->height > limits.max_height) {
    return std::unexpected(fmt::format("the picture is {} × {} pixels; at most {} × {} can be shown", size->width,
                                       size->height, limits.max_width, limits.max_height));
  }
  const std::uint64_t pixels_bytes = std::uint64_t(size->width) * std::uint64_t(size->height) * 4;
  if (pixels_bytes > limits.max_decoder_bytes) return std::unexpected(budget_text(limits.max_decoder_bytes));

  BudgetScope scope(limits.max_decoder_bytes);
  int w = 0, h = 0, comp = 0;
  stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp, 4);
  if (data == nullptr) {
    if (scope.budget().exceeded) return std::unexpected(budget_text(limits.max_decoder_bytes));
    return std::unexpected(decoder_reason());
  }
  PreviewImage image;
  image.width = w;
  image.height = h;
  try {
    image.rgba.assign(data, data + std::size_t(w) * std::size_t(h) * 4);
  } catch (const std::bad_alloc&) {
    stbi_image_free(data);
    return std::unexpected(budget_text(limits.max_decoder_bytes));
  }
  stbi_image_free(data);
  return image;
}

}  // namespace nv
