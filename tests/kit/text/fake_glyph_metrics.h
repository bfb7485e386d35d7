#pragma once
// Made-up font metrics for layout tests: every glyph 10 points wide except the
// space (4) and the Arabic marks (0), lines 14 points tall.

#include "kit/text/glyph_metrics.h"

namespace nv::testing {

class FakeMetrics : public GlyphMetrics {
 public:
  float advance(char32_t cp) const override {
    if (cp == U' ') return 4.0f;
    if (cp >= 0x064B && cp <= 0x0652) return 0.0f;  // Arabic marks
    return 10.0f;
  }
  float line_height() const override { return 14.0f; }
};

}  // namespace nv::testing
