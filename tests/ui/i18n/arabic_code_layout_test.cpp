// The Arabic lines that quote paths, wildcards and folder names show each
// quoted piece whole, in its own left-to-right order.
#include <gtest/gtest.h>

#include "ui/i18n/catalog.h"
#include "ui/text/bidi_galley.h"
#include "ui/text/bidi_layout.h"
#include "ui/text/fake_metrics.h"

namespace nv {
namespace {

// Regression: the Exclusions page's hints read "(tmp، /*/cache/)" and
// "(*node_modules، *cache)", and ".git" showed as "git." after its "و": the
// neutral slashes, stars and dots took the Arabic sentence's direction.
TEST(ArabicCatalogLayout, QuotedPathsAndPatternsStayWhole) {
  struct Case {
    std::string_view key;
    std::vector<std::string_view> pieces;  // each must show as written
  } cases[] = {
      {"With a slash it matches the full path (/tmp, /*/cache); without, the folder name anywhere (node_modules, "
       "*cache*). regex: works too.",
       {"/tmp", "/*/cache", "node_modules", "*cache*", "regex:"}},
      {"When set, only files matching these wildcards are indexed (e.g. *.pdf;*.docx). Folders are always indexed.",
       {"*.pdf;*.docx"}},
      {"Program Files remains indexed. Developer folders: target, node_modules, .git, __pycache__, .venv, .gradle, "
       ".next. No bin, obj, or dist.",
       {".git", "__pycache__", ".venv", ".gradle", ".next"}},
  };
  for (const Case& c : cases) {
    const std::string_view* arabic = arabic_catalog().find("", c.key);
    ASSERT_NE(arabic, nullptr) << c.key;
    testing::FakeMetrics metrics;
    const TextGalley galley = ui_text_galley(layout_ui_text(metrics, *arabic, /*prefer_rtl=*/true, kNoWrap));
    const std::string shown = testing::visual_chars(galley);
    for (std::string_view piece : c.pieces)
      EXPECT_NE(shown.find(piece), std::string::npos) << piece << " in: " << shown;
  }
}

}  // namespace
}  // namespace nv
