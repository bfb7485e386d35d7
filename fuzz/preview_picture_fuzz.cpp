// Fuzz target of the preview's picture loader: any bytes give a picture or a
// reason, never a crash, a hang or an allocation past the decoder's budget;
// a decoded picture has the size its header states and scales to the
// preview's box.

#include "core/actions/picture_scale.h"
#include "core/actions/preview_picture.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto header = nv::picture_size(bytes);
  auto picture = nv::decode_picture(bytes);
  if (!picture) return 0;
  nv::fuzzing::check(header.has_value() && header->width == picture->width && header->height == picture->height);
  nv::fuzzing::check(picture->rgba.size() == std::size_t(picture->width) * std::size_t(picture->height) * 4);
  // Scaling is the program's own arithmetic, not parsing; small pictures
  // keep the runs fast.
  if (std::size_t(picture->width) * std::size_t(picture->height) <= (1u << 16)) {
    nv::PreviewImage fitted = nv::fit_picture(*picture);
    nv::fuzzing::check(fitted.width <= nv::kPreviewBoxWidth && fitted.height <= nv::kPreviewBoxHeight);
  }
  return 0;
}
