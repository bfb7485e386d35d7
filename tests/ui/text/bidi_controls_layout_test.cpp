// Names with bidi controls laid out by the window's text layout: they show
// their true order.
#include "kit/text/bidi_controls.h"

#include <gtest/gtest.h>

#include "kit/text/spoof_names.h"
#include "ui/text/fake_metrics.h"
#include "ui/text/bidi_layout.h"
#include "ui/widgets/path_label_layout.h"

namespace nv {
namespace {

using testing::FakeMetrics;
using testing::visual_chars;

// The text without its explicit formatting characters: what a name must show.
std::string without_controls(const std::string& s) {
  std::string out;
  for (size_t pos = 0; pos < s.size();) {
    char32_t cp = decode_utf8(s, pos);
    if (!(cp >= 0x202A && cp <= 0x202E) && !(cp >= 0x2066 && cp <= 0x2069)) append_utf8(out, cp);
  }
  return out;
}

TEST(BidiControls, NamesShowTheirTrueOrder) {
  FakeMetrics m;
  for (const auto& name : testing::kSpoofNames) {
    for (bool prefer : {false, true}) {
      TextGalley g = ui_text_galley(
          layout_ui_text(m, name, prefer, kNoWrap, FormattingPolicy::kNameOrPath));
      EXPECT_EQ(visual_chars(g), without_controls(name)) << name;
    }
    TextGalley p = layout_path_text(m, "/home/u/" + name, /*path=*/true);
    EXPECT_EQ(visual_chars(p), "/home/u/" + without_controls(name)) << name;
  }
}

TEST(BidiControls, OverridesAreNeutralInProgramTextsToo) {
  FakeMetrics m;
  TextGalley g = ui_text_galley(layout_ui_text(m, "Exported to invoice\u202Egpj.exe", true));
  EXPECT_EQ(visual_chars(g), "Exported to invoicegpj.exe");
}

TEST(BidiControls, ProgramIsolatesStillWork) {
  // An Arabic sentence with a path put through the program's isolate: the
  // path keeps its left-to-right order, after (to the left of) the word.
  FakeMetrics m;
  std::string word = "ملف";
  std::string text = word + " \u2066/tmp/a b.txt\u2069";
  TextGalley g = ui_text_galley(layout_ui_text(m, text, true));
  EXPECT_EQ(visual_chars(g), "/tmp/a b.txt \u0641\u0644\u0645");
  // Without the isolate the neutral blank and slashes would be reordered.
  TextGalley bare = ui_text_galley(layout_ui_text(m, word + " /tmp/a b.txt", true));
  EXPECT_NE(visual_chars(bare), visual_chars(g));
}

TEST(BidiControls, NeutralizedNameInsideAProgramIsolate) {
  FakeMetrics m;
  std::string name = "invoice\u202Egpj.exe\u2069\u05D0";  // also tries to close the isolate early
  std::string text = "ملف \u2066" + neutralize_bidi_controls(name) + "\u2069";
  TextGalley g = ui_text_galley(layout_ui_text(m, text, true));
  EXPECT_EQ(visual_chars(g), "invoicegpj.exe\u05D0 \u0641\u0644\u0645");
}

}  // namespace
}  // namespace nv
