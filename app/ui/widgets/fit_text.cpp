#include "ui/widgets/fit_text.h"

#include <string>
#include <vector>

#include "core/base/unicode.h"
#include "ui/widgets/path_label_layout.h"

namespace nv {
namespace {

// Texts up to this many bytes are laid out whole first, as almost every name
// and path is: when they fit, that one layout is all. Longer texts are probed
// with prefixes that grow from kFirstProbeChars characters, so that a 64 KB
// name costs what the width can show, not what the text holds.
constexpr size_t kWholeFirstBytes = 1024;
constexpr size_t kFirstProbeChars = 64;

// Byte offsets after each character of a text, decoded only as far as asked.
class CutPositions {
 public:
  explicit CutPositions(std::string_view text) : text_(text) {}

  // Whether the text has at least `n` characters; decodes up to the n-th.
  bool has(size_t n) {
    while (cuts_.size() <= n && decoded_ < text_.size()) {
      decode_utf8(text_, decoded_);
      cuts_.push_back(decoded_);
    }
    return cuts_.size() > n;
  }
  void decode_all() { has(text_.size()); }
  size_t count() const { return cuts_.size(); }  // positions known: characters + 1
  size_t operator[](size_t i) const { return cuts_[i]; }

 private:
  std::string_view text_;
  size_t decoded_ = 0;
  std::vector<size_t> cuts_{0};
};

}  // namespace

TextGalley fit_text_to_width(const GlyphMetrics& metrics, std::string_view text, bool path,
                             float width, FormattingPolicy policy) {
  // NaN compares false, so a NaN width fits nothing; an empty text stays empty.
  auto fits = [&](const TextGalley& g) { return width >= g.width; };
  if (text.empty()) return layout_path_text(metrics, text, path, policy);

  CutPositions cuts(text);
  size_t high = 0;  // positions [0, high) may fit with "…" after them
  if (text.size() <= kWholeFirstBytes) {
    TextGalley whole = layout_path_text(metrics, text, path, policy);
    if (fits(whole)) return whole;
    cuts.decode_all();
    high = cuts.count();
  } else {
    // A prefix that does not fit on its own bounds the search: no longer
    // prefix fits, with or without "…" (widths grow with the text). Doubling
    // from a short prefix finds such a bound within about twice what fits.
    for (size_t chars = kFirstProbeChars;; chars *= 2) {
      if (!cuts.has(chars)) {
        TextGalley whole = layout_path_text(metrics, text, path, policy);
        if (fits(whole)) return whole;
        high = cuts.count();
        break;
      }
      if (!fits(layout_path_text(metrics, text.substr(0, cuts[chars]), path, policy))) {
        high = chars;
        break;
      }
    }
  }

  TextGalley best = layout_path_text(metrics, kEllipsis, path, policy);
  size_t low = 0;
  std::string candidate;
  while (low < high) {
    size_t middle = (low + high) / 2;
    candidate.assign(text.substr(0, cuts[middle]));
    candidate += kEllipsis;
    TextGalley shortened = layout_path_text(metrics, candidate, path, policy);
    if (fits(shortened)) {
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
