#include "ui/widgets/fit_text.h"

#include <string>
#include <vector>

#include "core/base/unicode.h"
#include "ui/widgets/path_label_layout.h"

namespace nv {

TextGalley fit_text_to_width(const GlyphMetrics& metrics, std::string_view text, bool path,
                             float width, FormattingPolicy policy) {
  TextGalley whole = layout_path_text(metrics, text, path, policy);
  if (width >= whole.width) return whole;

  std::vector<size_t> cuts{0};
  for (size_t pos = 0; pos < text.size();) {
    decode_utf8(text, pos);
    cuts.push_back(pos);
  }
  TextGalley best = layout_path_text(metrics, kEllipsis, path, policy);
  size_t low = 0, high = cuts.size();
  std::string candidate;
  while (low < high) {
    size_t middle = (low + high) / 2;
    candidate.assign(text.substr(0, cuts[middle]));
    candidate += kEllipsis;
    TextGalley shortened = layout_path_text(metrics, candidate, path, policy);
    if (width >= shortened.width) {
      best = std::move(shortened);
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  best.text = std::string(text);
  best.elided = true;
  return best;
}

}  // namespace nv
