// Start-up cost of the fonts: finding the font files (the fixed list, the
// monospace face and fontconfig fallbacks for scripts the list does not
// cover) and building the shared atlas with FreeType. Both run once per start,
// before the first frame.
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build/release ui_fonts_bench
//   build/release/ui_fonts_bench [repetitions]

#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "ui/shell/fonts.h"

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  double find_ms = 0, build_ms = 0;
  size_t faces = 0;
  int width = 0, height = 0;
  for (int i = 0; i < reps; ++i) {
    auto t0 = Clock::now();
    nv::FontDefinitions defs = nv::program_font_definitions();
    auto t1 = Clock::now();
    ImFontAtlas atlas;
    nv::install_font_definitions(atlas, defs);
    unsigned char* pixels = nullptr;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    auto t2 = Clock::now();
    find_ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
    build_ms += std::chrono::duration<double, std::milli>(t2 - t1).count();
    faces = defs.faces.size();
  }
  std::printf("font files: %zu faces registered, found in %.1f ms\n", faces, find_ms / reps);
  std::printf("atlas: %d x %d, built in %.1f ms\n", width, height, build_ms / reps);
  for (const auto& name : nv::program_font_definitions().proportional) std::printf("  proportional: %s\n", name.c_str());
  return 0;
}
