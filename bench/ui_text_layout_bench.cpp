// Text layout speed: what laying out texts every frame costs, with the real
// body font (DejaVu Sans 13 px, measured through a headless ImGui font atlas).
// Every call lays the text out from scratch, as the widgets do each frame.
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build/release ui_text_layout_bench
//   build/release/ui_text_layout_bench [repetitions]

#include <imgui.h>
#include <imgui_freetype.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <fmt/format.h>

#include "ui/text/bidi_galley.h"
#include "ui/text/bidi_layout.h"
#include "ui/widgets/fit_text.h"
#include "kit/text/glyph_font_metrics.h"
#include "ui/widgets/path_label_layout.h"

namespace {

using Clock = std::chrono::steady_clock;

// Prints the mean time of one call of `body`, after one untimed call that fills caches. `reps` is
// the divisor and must be above zero. A body that lays out several texts is reported as a whole,
// not per text.
void measure(const char* what, int reps, const std::function<void()>& body) {
  body();  // warm up
  auto start = Clock::now();
  for (int i = 0; i < reps; ++i) body();
  double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / reps;
  fmt::print("{:<66} {:>9.2f} us\n", what, us);
}

}  // namespace

int main(int argc, char** argv) {
  int reps = argc > 1 ? std::atoi(argv[1]) : 2000;
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  static const ImWchar ranges[] = {0x20, 0x24F, 0x600, 0x6FF, 0x2000, 0x206F, 0xFB50, 0xFDFF, 0xFE70, 0xFEFF, 0};
  io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  ImFont* font = io.Fonts->AddFontFromFileTTF("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 13.0f, nullptr, ranges);
  if (font == nullptr) {
    std::fprintf(stderr, "bench: DejaVu Sans not found\n");
    return 2;
  }
  unsigned char* pixels;
  int w, h;
  // Builds the atlas, so that glyph widths can be measured. No frame is ever started; the context
  // serves only to load the font.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  // The size matches the one the font was loaded at, so the widths need no scaling.
  nv::FontMetrics m(font, 13.0f);

  const std::string label = "Search finished | 12 ms";
  const std::string arabic = "اكتمل البحث | 12 مللي ثانية";
  const std::string sentence =
      "يعيد فحص المصادر كل 24 ساعة، والتغييرات أثناء الإغلاق تظهر بعد التحديث (F5) أو الفحص التالي.";
  const std::string path = "/home/user/Documents/مشاريع 2024/تقارير/annual report final (v3).pdf";
  std::string paragraph;
  while (paragraph.size() < 2048) paragraph += sentence + " Latin words in between. ";

  measure("short English label, Arabic interface", reps,
          [&] { nv::ui_text_galley(nv::layout_ui_text(m, label, true)); });
  measure("short Arabic label", reps, [&] { nv::ui_text_galley(nv::layout_ui_text(m, arabic, true)); });
  measure("Arabic sentence, 90 characters", reps,
          [&] { nv::ui_text_galley(nv::layout_ui_text(m, sentence, true)); });
  // Slower cases run fewer times; the added one keeps the count above zero for small `reps`. 2000
  // gives 101 runs here.
  measure("2 KB mixed paragraph wrapped at 400 px", reps / 20 + 1,
          [&] { nv::ui_text_galley(nv::layout_ui_text(m, paragraph, true, 400.0f)); });
  measure("mixed path, fits", reps, [&] { nv::fit_text_to_width(m, path, true, 1000.0f); });
  measure("mixed path, cut to 200 px", reps, [&] { nv::fit_text_to_width(m, path, true, 200.0f); });
  // One call fits 80 texts, a name and a path for each of 40 rows, so divide the figure by 80 to
  // compare it with the single-text cases.
  measure("results page: 40 rows x (name + path cut to 300 px)", reps / 40 + 1, [&] {
    for (int row = 0; row < 40; ++row) {
      nv::fit_text_to_width(m, "annual report final (v3).pdf", false, 300.0f, nv::FormattingPolicy::kNameOrPath);
      nv::fit_text_to_width(m, path, true, 300.0f);
    }
  });
  // Has the same shape as `path` without the Arabic folders, so the gap between the two page
  // figures comes from the paths alone.
  const std::string latin_path = "/home/user/Documents/projects 2024/reports/annual report final (v3).pdf";
  measure("results page, Latin paths: 40 rows x (name + path cut to 300 px)", reps / 40 + 1, [&] {
    for (int row = 0; row < 40; ++row) {
      nv::fit_text_to_width(m, "annual report final (v3).pdf", false, 300.0f, nv::FormattingPolicy::kNameOrPath);
      nv::fit_text_to_width(m, latin_path, true, 300.0f);
    }
  });
  // Hostile lengths: names may be up to 65,535 bytes (members of compressed
  // files, server listings). Fitting must cost what the width shows.
  std::string name255;
  while (name255.size() < 255) name255 += "long file name ";
  // The unit is 15 bytes and 17 of them make exactly 255, so this cuts nothing unless the unit
  // changes.
  name255.resize(255);
  auto repeat_to = [](std::string unit, size_t bytes) {
    std::string out;
    while (out.size() < bytes) out += unit;
    // The cut counts bytes and can split an Arabic letter, which takes two. The loop below drops
    // every trailing byte from 0x80 up, so it goes back to the last ASCII character. The long
    // mixed path loses four whole letters this way and ends at 65,527 bytes; the 255-byte one ends
    // in "fol" and loses nothing.
    out.resize(bytes);
    // End on a whole character.
    while (!out.empty() && static_cast<unsigned char>(out.back()) >= 0x80) out.pop_back();
    return out;
  };
  const std::string latin_unit = "folder/reports/";
  const std::string mixed_unit = "folder/\u0645\u0644\u0641\u0627\u062A/";
  measure("255-byte name cut to 300 px", reps, [&] { nv::fit_text_to_width(m, name255, false, 300.0f); });
  // Both pairs deduce to the same type, a C string and a std::string, which the braced list needs.
  // `label` hides the sentence of that name above.
  for (const auto& [label, unit] : {std::pair{"Latin", latin_unit}, std::pair{"mixed Arabic", mixed_unit}}) {
    std::string short_path = repeat_to(unit, 255), long_path = repeat_to(unit, 65535);
    // The formatted title is a temporary that lives until the whole statement ends, so its pointer
    // stays valid throughout `measure`.
    measure(fmt::format("255-byte {} path cut to 300 px", label).c_str(), reps,
            [&] { nv::fit_text_to_width(m, short_path, true, 300.0f); });
    // This path is about 257 times as long as the short one but is cut to the same width, so a
    // figure far above the short one means the cost follows the length.
    measure(fmt::format("64 KB {} path cut to 300 px", label).c_str(), reps,
            [&] { nv::fit_text_to_width(m, long_path, true, 300.0f); });
  }
  // The context owns the font atlas, so `font` and `m` must not be used after this.
  ImGui::DestroyContext();
  return 0;
}
