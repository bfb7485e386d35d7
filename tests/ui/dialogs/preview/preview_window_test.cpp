// The preview window's state without a display: the loader's answer, the
// item's own size and time, labels in error texts, the text laid out once.
#include "ui/dialogs/preview/preview_window.h"

#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include <vector>

#include "core/archive/archive_fixtures.h"
#include "support/fake_xdg_open.h"
#include "support/temp_dir.h"
#include "ui/i18n/dates.h"
#include "ui/i18n/language.h"
#include "ui/text/imgui_fixture.h"

namespace nv {
namespace {

using nv::testing::TempDir;

PreviewThreadStarter detached_starter() {
  return [](std::function<void()> body) {
    std::thread(std::move(body)).detach();
    return true;
  };
}

PreviewWindow loaded(std::string path, std::string name, std::optional<PreviewFileFacts> facts) {
  PreviewWindow p = open_preview(std::move(path), std::move(name), facts, {}, detached_starter());
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!take_preview_answer(p) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return p;
}

TEST(PreviewWindow, OpensLoadingThenTakesTheAnswerOnce) {
  TempDir dir("nvfind-preview-window");
  nv::testing::write_bytes(dir / "a.txt", "12345");
  int repaints = 0;
  std::function<void()> body;
  PreviewWindow p = open_preview(dir / "a.txt", dir / "a.txt", std::nullopt, [&] { ++repaints; },
                                 [&](std::function<void()> b) {
                                   body = std::move(b);
                                   return true;
                                 });
  EXPECT_EQ(p.content, PreviewContent(PreviewMessage{"Loading preview..."}));
  EXPECT_EQ(p.header, "");
  EXPECT_TRUE(p.open);
  EXPECT_FALSE(take_preview_answer(p));  // nothing has arrived
  body();                                // the loader runs
  EXPECT_EQ(repaints, 1);
  ASSERT_TRUE(take_preview_answer(p));
  EXPECT_FALSE(p.receiver);
  EXPECT_TRUE(std::holds_alternative<PreviewText>(p.content));
  EXPECT_EQ(p.text_view.text(), "12345");
  EXPECT_TRUE(p.header.starts_with("5 bytes  |  Modified: ")) << p.header;
  EXPECT_FALSE(take_preview_answer(p));
}

TEST(PreviewWindow, AMemberShowsItsLabelSizeAndTime) {
  TempDir dir("nvfind-preview-window");
  nv::testing::write_bytes(dir / "copy.txt", std::string(70000, 'x'));
  PreviewWindow p = loaded(dir / "copy.txt", "pack.zip › docs › a.txt", PreviewFileFacts{1234567, 1600000000});
  EXPECT_EQ(p.display_name, "pack.zip › docs › a.txt");
  EXPECT_EQ(p.header, "1,234,567 bytes  |  Modified: " + format_date_time(1600000000));
  EXPECT_EQ(p.text_view.text().size(), 70000u);

  // An error text that names the copy names the label instead.
  PreviewLoaded gone = load_preview_as(dir / "missing.txt", "pack.zip › missing.txt", std::nullopt);
  EXPECT_EQ(gone.content,
            PreviewContent(PreviewMessage{"Cannot preview this file: pack.zip › missing.txt: No such file or directory"}));
  EXPECT_FALSE(gone.facts);
  PreviewLoaded plain = load_preview_as(dir / "missing.txt", dir / "missing.txt", std::nullopt);
  EXPECT_EQ(plain.content, PreviewContent(PreviewMessage{"Cannot preview this file: " + (dir / "missing.txt") +
                                                         ": No such file or directory"}));
}

TEST(PreviewWindow, NoLoaderThread) {
  PreviewWindow p = open_preview("/x", "/x", std::nullopt, {}, [](std::function<void()>) { return false; });
  EXPECT_EQ(p.content, PreviewContent(PreviewMessage{"Could not start a background task; try again in a moment"}));
  EXPECT_FALSE(p.receiver);
}

// Regression: the preview's "Open file" and "Open with..." ignored what
// xdg-open answered, so a missing program or an error exit gave no feedback.
TEST(PreviewWindow, OpenButtonsReportAFailureAndNothingElse) {
  struct Case {
    int status;         // the fake's exit status; -1: no program at all
    std::string want;   // the report, or empty for none
  } cases[] = {
      {0, ""},
      {4, "Could not open file (exit status: 4)"},
      {-1, "Could not open file: "},
  };
  for (const Case& c : cases) {
    nv::testing::FakeXdgOpen fake;
    if (c.status < 0) {
      fake.remove();
    } else {
      fake.exit_with(c.status);
    }
    auto reports = std::make_shared<std::pair<std::mutex, std::vector<std::string>>>();
    open_previewed_file("/srv/a b.txt", [reports](std::string text) {
      std::lock_guard lock(reports->first);
      reports->second.push_back(std::move(text));
    });
    auto count = [&] {
      std::lock_guard lock(reports->first);
      return reports->second.size();
    };
    if (c.status >= 0) {
      EXPECT_EQ(fake.wait_for(1), std::vector<std::string>{"/srv/a b.txt"});
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(c.want.empty() ? 300 : 5000);
    while (count() == 0 && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::lock_guard lock(reports->first);
    if (c.want.empty()) {
      EXPECT_TRUE(reports->second.empty()) << c.status;
    } else {
      ASSERT_EQ(reports->second.size(), 1u) << c.status;
      EXPECT_TRUE(reports->second[0].starts_with(c.want)) << reports->second[0];
    }
  }
}

TEST(PreviewWindow, HeaderText) {
  EXPECT_EQ(preview_header_text(PreviewFileFacts{0, kMissingTime}), "0 bytes  |  Modified: ");
  EXPECT_EQ(preview_header_text(PreviewFileFacts{1000, 1740000000}),
            "1,000 bytes  |  Modified: " + format_date_time(1740000000));
  // In Arabic the date and the time keep their order inside the sentence.
  set_ui_language(UiLanguage::arabic);
  const std::string arabic = preview_header_text(PreviewFileFacts{1000, 1740000000});
  set_ui_language(UiLanguage::automatic);
  EXPECT_NE(arabic.find("\u2066" + format_date_time(1740000000) + "\u2069"), std::string::npos) << arabic;
}

// A picture is never drawn larger than its own size (a 320 x 200 PNG was
// drawn blurred at 664 x 415); smaller ones sit in the middle of the area.
TEST(PreviewWindow, PictureNeverEnlargedAndCentredWhenSmaller) {
  struct Case {
    float w, h, area_w, area_h;
    PicturePlacement want;
  } cases[] = {
      {320, 200, 664, 500, {172, 150, 320, 200}},   // smaller: own size, centred
      {320, 200, 320, 200, {0, 0, 320, 200}},       // exactly the area
      {1600, 1200, 800, 900, {0, 150, 800, 600}},   // wider: reduced to the width, centred down
      {1000, 3000, 800, 600, {300, 0, 200, 600}},   // taller: reduced to the height
      {320, 200, 0, 0, {0, 0, 1, 1}},               // no area yet: at most a pixel
      {0, 0, 500, 500, {}},                         // nothing to draw
  };
  for (const Case& c : cases)
    EXPECT_EQ(place_picture(c.w, c.h, c.area_w, c.area_h), c.want) << c.w << "x" << c.h << " in " << c.area_w << "x"
                                                                   << c.area_h;
}

TEST(PreviewTextView, LaidOutOncePerTextAndWidth) {
  nv::testing::ImGuiFixture imgui;
  PreviewTextView view;
  std::string text;
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + " with some words to wrap \u0645\u0631\u062D\u0628\u0627\n";
  view.set_text(text);
  // Only a frame that lays the text out asks for the next one.
  std::vector<bool> laid_out;
  for (int frame = 0; frame < 3; ++frame) imgui.frame([&] { laid_out.push_back(view.draw(300)); });
  EXPECT_EQ(laid_out, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(view.layout_count(), 1u);
  ASSERT_NE(view.galley(), nullptr);
  EXPECT_GT(view.galley()->rows.size(), 400u);  // wrapped at 300 points
  imgui.frame([&] { EXPECT_TRUE(view.draw(500)); });
  EXPECT_EQ(view.layout_count(), 2u);
  view.set_text("short");
  imgui.frame([&] { view.draw(500); });
  EXPECT_EQ(view.layout_count(), 3u);

  view.select(1, 3);
  EXPECT_EQ(view.selected_text(), "ho");
  view.select(4, 1);
  EXPECT_EQ(view.selected_text(), "hor");
  view.select_all();
  EXPECT_EQ(view.selected_text(), "short");
  view.select(2, 99);
  EXPECT_EQ(view.selected_text(), "ort");
}

// Two Arabic lines of which the first is the widest: both end at the view's
// right edge (the widest one was left at the left edge); an English line
// between them starts at the left edge.
TEST(PreviewTextView, EachLineIsAlignedToItsOwnStart) {
  nv::testing::ImGuiFixture imgui;
  PreviewTextView view;
  const std::string wide = "\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645 \u0641\u064A \u0627\u0644\u0628\u0631\u0646\u0627\u0645\u062C";
  const std::string narrow = "\u0645\u0631\u062D\u0628\u0627";
  view.set_text(wide + "\nhello\n" + narrow);
  const float width = 500;
  imgui.frame([&] { view.draw(width); });
  const TextGalley* g = view.galley();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->rows.size(), 3u);
  EXPECT_NEAR(g->rows[0].x + g->rows[0].width, width, 0.5f) << "the widest Arabic line";
  EXPECT_FLOAT_EQ(g->rows[1].x, 0.0f) << "the English line";
  EXPECT_NEAR(g->rows[2].x + g->rows[2].width, width, 0.5f);
}

}  // namespace
}  // namespace nv
