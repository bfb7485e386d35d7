#include "kit/text/bidi_controls.h"

#include <gtest/gtest.h>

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

const std::string kSpoofNames[] = {
    "invoice\u202Egpj.exe",               // RLO: would show "invoiceexe.jpg"
    "photo\u202Bgpj.exe\u202C",           // RLE ... PDF
    "report\u2067fdp.exe\u2069",          // RLI ... PDI
    "x\u2068gpj.exe\u2069.txt",            // FSI
    "\u202Dabc\u202E\u202Ddef",           // LRO, RLO
    "a\u2069b\u2066c",                    // stray isolates
};

TEST(BidiControls, NamesShowTheirTrueOrder) {
  FakeMetrics m;
  for (const auto& name : kSpoofNames) {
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

TEST(BidiControls, NeutralizeKeepsByteOffsets) {
  for (const auto& name : kSpoofNames) {
    std::string safe = neutralize_bidi_controls(name);
    EXPECT_EQ(safe.size(), name.size()) << name;
    EXPECT_EQ(safe.find("\xE2\x80\xAE"), std::string::npos);
  }
  EXPECT_EQ(neutralize_bidi_controls("a\u202Eb"), "a\u2060b");
  EXPECT_EQ(neutralize_bidi_controls("plain"), "plain");
  EXPECT_EQ(neutralize_bidi_controls("\xFF"), "\xFF");  // other bytes pass through
}

TEST(BidiControls, NeutralizedNameInsideAProgramIsolate) {
  FakeMetrics m;
  std::string name = "invoice\u202Egpj.exe\u2069\u05D0";  // also tries to close the isolate early
  std::string text = "ملف \u2066" + neutralize_bidi_controls(name) + "\u2069";
  TextGalley g = ui_text_galley(layout_ui_text(m, text, true));
  EXPECT_EQ(visual_chars(g), "invoicegpj.exe\u05D0 \u0641\u0644\u0645");
}

TEST(BidiControls, PolicyTable) {
  for (char32_t cp = 0x202A; cp <= 0x202E; ++cp) {
    EXPECT_TRUE(formatting_is_neutral(cp, FormattingPolicy::kProgramText));
    EXPECT_TRUE(formatting_is_neutral(cp, FormattingPolicy::kNameOrPath));
  }
  EXPECT_FALSE(formatting_is_neutral(0x2066, FormattingPolicy::kProgramText));
  EXPECT_FALSE(formatting_is_neutral(0x2069, FormattingPolicy::kProgramText));
  EXPECT_TRUE(formatting_is_neutral(0x2067, FormattingPolicy::kProgramText));
  EXPECT_TRUE(formatting_is_neutral(0x2068, FormattingPolicy::kProgramText));
  for (char32_t cp = 0x2066; cp <= 0x2069; ++cp)
    EXPECT_TRUE(formatting_is_neutral(cp, FormattingPolicy::kNameOrPath));
  EXPECT_FALSE(formatting_is_neutral(0x200F, FormattingPolicy::kNameOrPath));  // RLM is a letter-like mark
}

}  // namespace
}  // namespace nv
