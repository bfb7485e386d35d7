/*
 * Drives the splash screen with a hand-moved clock, so that every fade step can be checked exactly
 * and without waiting. A frame asks for the current opacity and gets nothing once the splash is
 * over; input can bring the fade forward. The timing tests call those steps directly, the colour
 * and layout tests check plain functions, and the last tests run show() in a headless context
 * where all of it works together.
 */
#include "kit/splash/splash_screen.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "kit/headless_context.h"
#include "kit/input/frame_input.h"

namespace nv::kit {
namespace {

using namespace std::chrono_literals;

// A clock the test moves by hand.
struct FakeClock {
  // Starts well past the epoch, so a default-constructed time_point cannot be mistaken for the
  // current time.
  SplashClock::time_point now = SplashClock::time_point{} + 1000s;
  // The returned function holds a pointer to this object and reads now at each call, so later
  // changes reach the splash. The FakeClock must therefore outlive the splash and stay where it
  // is; the tests declare it first.
  SplashScreen::Clock fn() {
    return [this] { return now; };
  }
};

SplashConfig texts() { return {"Nelvo Find", "1.0.0 r5", "Beta", "Search file and folder names on your drives.", ""}; }

// Only the exact text "0" counts as zero. "00", "0 " with a trailing space and even "no" switch
// the splash off.
TEST(SplashSwitch, OnlyNonEmptyValuesOtherThanZeroSwitchItOff) {
  struct Case {
    const char* value;
    bool off;
  } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true},
               {"yes", true},    {"00", true}, {"0 ", true}, {"no", true}};
  for (const auto& c : cases) EXPECT_EQ(splash_switched_off(c.value), c.off) << (c.value ? c.value : "(unset)");
}

TEST(SplashTiming, WithoutInputFadesFromOnePointFourToOnePointSevenFive) {
  FakeClock clock;
  SplashScreen splash(texts(), nullptr, clock.fn());
  const auto t0 = clock.now;
  // The fade starts at 1400 ms and lasts 350 ms: at 1575 ms, 175 / 350 has passed and 0.5 is left.
  // Times must rise, and the empty result must come last, because a finished splash stays
  // finished.
  struct Step {
    std::chrono::milliseconds at;
    std::optional<float> opacity;
  } steps[] = {{0ms, 1.0f},      {700ms, 1.0f},     {1399ms, 1.0f},        {1400ms, 1.0f},
               {1575ms, 0.5f},   {1700ms, 1.0f - 300.0f / 350.0f},           {1750ms, std::nullopt}};
  for (const auto& s : steps) {
    clock.now = t0 + s.at;
    auto got = splash.begin_frame();
    // Stops the test on a mismatch, so below this line a value in got means that s.opacity has one
    // too.
    ASSERT_EQ(got.has_value(), s.opacity.has_value()) << s.at.count() << " ms";
    if (got) {
      EXPECT_NEAR(*got, *s.opacity, 1e-4) << s.at.count() << " ms";
    }
  }
  EXPECT_TRUE(splash.done());
  clock.now = t0;  // a done splash never comes back
  EXPECT_FALSE(splash.begin_frame().has_value());
}

TEST(SplashTiming, InputStartsTheFadeAtOnce) {
  FakeClock clock;
  SplashScreen splash(texts(), nullptr, clock.fn());
  const auto t0 = clock.now;
  ASSERT_EQ(splash.begin_frame(), 1.0f);
  clock.now = t0 + 500ms;
  ASSERT_EQ(splash.begin_frame(), 1.0f);
  splash.note_input();  // a click or key in the frame at 0.5 s
  clock.now = t0 + 600ms;
  // The fade counts from the input at 500 ms, not from the automatic start: 100 of 350 ms have
  // passed, leaving about 0.714. It ends at 500 + 350 = 850 ms.
  EXPECT_NEAR(*splash.begin_frame(), 1.0f - 100.0f / 350.0f, 1e-4);
  clock.now = t0 + 700ms;
  splash.note_input();  // later input does not restart the fade
  clock.now = t0 + 849ms;
  EXPECT_TRUE(splash.begin_frame().has_value());
  clock.now = t0 + 850ms;
  EXPECT_FALSE(splash.begin_frame().has_value());
}

TEST(SplashTiming, InputAfterTheAutomaticFadeBeganChangesNothing) {
  FakeClock clock;
  SplashScreen splash(texts(), nullptr, clock.fn());
  const auto t0 = clock.now;
  splash.begin_frame();
  clock.now = t0 + 1500ms;
  splash.begin_frame();
  // The automatic fade has been running for 100 ms here. Had this input restarted it, the opacity
  // at 1575 ms would be 1 - 75 / 350, about 0.79, instead of 0.5.
  splash.note_input();
  EXPECT_FALSE(splash.timing().dismiss.has_value());
  clock.now = t0 + 1575ms;
  EXPECT_NEAR(*splash.begin_frame(), 0.5f, 1e-4);
}

TEST(SplashTiming, InputBeforeTheFirstFrameIsIgnored) {
  FakeClock clock;
  SplashScreen splash(texts(), nullptr, clock.fn());
  // Input that arrives before anything was painted must not cost the user the splash, so no
  // dismissal is recorded.
  splash.note_input();
  EXPECT_FALSE(splash.timing().dismiss.has_value());
  EXPECT_EQ(splash.begin_frame(), 1.0f);
}

TEST(SplashColours, OpacityScalesAlphaOnly) {
  EXPECT_EQ(splash_colour(244, 247, 249, 1.0f), IM_COL32(244, 247, 249, 255));
  // 0.5 * 255 is 127.5 and has to round up to 128; cutting off the fraction would give 127.
  EXPECT_EQ(splash_colour(244, 247, 249, 0.5f), IM_COL32(244, 247, 249, 128));
  EXPECT_EQ(splash_colour(8, 145, 178, 0.0f), IM_COL32(8, 145, 178, 0));
  EXPECT_EQ(splash_colours(true, 1.0f).primary, IM_COL32(235, 235, 235, 255));
  EXPECT_EQ(splash_colours(false, 1.0f).background, IM_COL32(244, 247, 249, 255));
  EXPECT_EQ(splash_colours(false, 1.0f).accent, splash_colours(true, 1.0f).accent);
}

TEST(SplashCardPlan, PlacesTheCardAroundTheTitle) {
  const ImVec2 wmin{0, 0}, wmax{1000, 640};
  SplashRect mark = splash_mark_box(wmin, wmax);
  // The mark is a 96 wide box around (500, 250): 500 - 48 = 452 and 250 - 48 = 202. Its bottom
  // edge, 298, is where the built-in title's offset of 34 starts.
  EXPECT_EQ(mark.min.x, 452.0f);
  EXPECT_EQ(mark.max.x, 548.0f);
  EXPECT_EQ(mark.min.y, 202.0f);  // centred at 320 - 70
  SplashRect title{{420, 280}, {580, 320}};
  auto plan = plan_splash_card(wmin, wmax, title, ImVec2(30, 15));
  EXPECT_EQ(plan.builtin_title_centre.y, 298.0f + 34.0f);
  ASSERT_TRUE(plan.pill.has_value());
  // The pill begins 10 right of the title. Its label of 30 by 15 gets 8 on each side and 4 above
  // and below, giving 46 by 23. Centring 23 on the title's middle, 300, gives 288.5, and the
  // expected top is the whole number 289.
  EXPECT_EQ(plan.pill->min.x, 590.0f);
  EXPECT_EQ(plan.pill->min.y, 289.0f);
  EXPECT_EQ(plan.pill->max.x, 590.0f + 46.0f);
  EXPECT_EQ(plan.pill->max.y, 289.0f + 23.0f);
  EXPECT_EQ(plan.pill_label_pos.x, 598.0f);
  // The tagline sits 12 below the title's bottom and the version 24 below that. The last two lines
  // are measured from the window's bottom instead: 640 - 46 and 640 - 26.
  EXPECT_EQ(plan.tagline_centre.y, 332.0f);
  EXPECT_EQ(plan.version_centre.y, 356.0f);
  EXPECT_EQ(plan.family_centre.y, 594.0f);
  EXPECT_EQ(plan.footer_centre.y, 614.0f);
  EXPECT_FALSE(plan_splash_card(wmin, wmax, title, std::nullopt).pill.has_value());
}

TEST(SplashScreenShow, SwitchedOffNeverPaints) {
  testing::HeadlessContext ui;
  FakeClock clock;
  SplashScreen splash(texts(), "1", clock.fn());
  ui.begin();
  EXPECT_FALSE(splash.show());
  ui.end();
  // A window stays registered in its context after the frame ends, so finding none shows that it
  // was never begun.
  EXPECT_EQ(ImGui::FindWindowByName("nelvo_splash"), nullptr);
  // Input layers are kept per context, so this one is dropped while ui still holds its context.
  forget_frame_input(ui.context());
}

TEST(SplashScreenShow, PaintsUntilAKeyFadesItOut) {
  testing::HeadlessContext ui;
  FakeClock clock;
  SplashScreen splash(texts(), "0", clock.fn());
  int frames_asked = 0;
  splash.set_frame_request([&] { ++frames_asked; });
  ui.begin();
  EXPECT_TRUE(splash.show());
  EXPECT_EQ(frames_asked, 1);
  ImDrawData* data = ui.end();
  ImGuiWindow* window = ImGui::FindWindowByName("nelvo_splash");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Size.x, 1000.0f);
  EXPECT_GT(data->TotalVtxCount, 100);

  clock.now += 200ms;
  ui.begin();
  // The layer starts once per frame, on first use. Filling it by hand after ui.begin() and before
  // show() therefore leaves this press in place for the splash to read.
  frame_input().begin_frame({KeyPress{65, {}, false}});
  EXPECT_TRUE(splash.show());
  ui.end();
  ASSERT_TRUE(splash.timing().dismiss.has_value());

  // The key came at 200 ms, so the fade is one millisecond short of its 350 ms here and still
  // paints. The next millisecond ends it, long before the automatic end at 1750 ms.
  clock.now += 349ms;
  ui.begin();
  EXPECT_TRUE(splash.show());
  ui.end();
  clock.now += 1ms;
  ui.begin();
  EXPECT_FALSE(splash.show());
  ui.end();
  forget_frame_input(ui.context());
}

TEST(SplashScreenShow, HostLogoPainterGetsTheFrame) {
  testing::HeadlessContext ui;
  FakeClock clock;
  SplashScreen splash(texts(), nullptr, clock.fn());
  std::vector<SplashLogoRequest> seen;
  auto painter = std::make_shared<SplashLogoPainter>([&](const SplashLogoRequest& r) {
    seen.push_back(r);
    return SplashRect{{400, 300}, {600, 330}};
  });
  splash.with_logo(painter, kSplashHostLogo);
  ui.begin();
  splash.show();
  ui.end();
  clock.now += 1500ms;
  ui.begin();
  splash.show();
  ui.end();
  // One request for each painted frame. The second already carries the faded opacity, 100 ms into
  // the fade, so a painter can use the value as it is.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].opacity, 1.0f);
  EXPECT_EQ(seen[0].texts->product_name, "Nelvo Find");
  EXPECT_EQ(seen[0].fade_delay, 1.4);
  EXPECT_EQ(seen[0].window_max.x, 1000.0f);
  EXPECT_NEAR(seen[1].seconds_shown, 1.5, 1e-9);
  EXPECT_NEAR(seen[1].opacity, 1.0f - 100.0f / 350.0f, 1e-4);
  forget_frame_input(ui.context());
}

}  // namespace
}  // namespace nv::kit
