// Preview speed: what the loader thread spends on a full 256 KiB text and on
// pictures of 100 x 100, 1600 x 1200 and 8000 x 1000 pixels (read, decode,
// scale), and what the window spends on a text: its one layout when it
// arrives (Latin and Arabic) and then each frame, which draws only the rows
// in view. Headless ImGui context with the real body font; CPU time only.
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build/release ui_preview_bench
//   build/release/ui_preview_bench [frames]

#include <imgui.h>
#include <imgui_freetype.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/bench_common.h"
#include "core/actions/preview_load.h"
#include "ui/dialogs/preview/preview_text_view.h"

namespace {

using bench::Clock;

// Emits the high byte first, the order PNG uses for its integers: 1600 is 0x640 and becomes 00 00
// 06 40. The shift must be signed, since the loop ends when it drops from 0 to -8.
void put_be32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// Appends one PNG chunk: length, type, data, CRC. The length counts the data alone, while the CRC
// covers type and data, so the two are joined in one buffer first. The type must have at least
// four characters, because exactly four are read.
void chunk(std::string& out, const char* type, const std::string& data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  put_be32(out, static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// An RGB PNG with a colour ramp, so the decoder has real work.
std::string png(std::uint32_t w, std::uint32_t h) {
  std::string out("\x89PNG\r\n\x1a\n", 8), ihdr, raw;
  put_be32(ihdr, w);
  put_be32(ihdr, h);
  // Bit depth 8 and colour type 2 (RGB), then zeros for compression, filter and interlace. The
  // explicit length 5 keeps the zero bytes, at which a plain C string would end.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  chunk(out, "IHDR", ihdr);
  // A row is one filter byte plus three bytes per pixel, so 100 x 100 takes 301 * 100 = 30100
  // bytes.
  raw.reserve(std::size_t(w * 3 + 1) * h);
  for (std::uint32_t y = 0; y < h; ++y) {
    // Filter type 0: the row's bytes are stored unfiltered. The decoder expects this byte before
    // every row.
    raw += '\0';
    // Each channel keeps only its low byte, so the ramps wrap: x = 37 gives 259, stored as 3.
    for (std::uint32_t x = 0; x < w; ++x) raw += {char(x * 7), char(y * 3), char((x ^ y) & 0xFF)};
  }
  // compressBound gives the worst-case size; compress2 then overwrites it with the real one, and
  // the resize below drops the unused tail, which must not get into the IDAT chunk.
  uLongf size = ::compressBound(raw.size());
  std::string packed(size, '\0');
  ::compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 6);
  packed.resize(size);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", "");
  return out;
}

// Numbers the lines so that no two are alike, runs past the wanted size and cuts back to exactly
// that many bytes. The cut ignores line ends and UTF-8 boundaries, so the last character may be
// incomplete.
std::string text_of(const char* line, std::size_t bytes) {
  std::string t;
  for (int i = 0; t.size() < bytes; ++i) t += fmt::format("{:5}. {}\n", i, line);
  t.resize(bytes);
  return t;
}

double load_ms(const std::string& path, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    nv::PreviewLoad load = nv::load_preview(path);
    times.push_back(bench::ms_since(start));
    // A message in place of content means the file wasn't loaded as a preview, so the run stops
    // with status 2 instead of reporting that time.
    if (std::holds_alternative<nv::PreviewMessage>(load.content)) {
      std::fprintf(stderr, "bench: %s: %s\n", path.c_str(), std::get<nv::PreviewMessage>(load.content).text.c_str());
      std::exit(2);
    }
  }
  return bench::median(times);
}

// Runs the body inside a fixed 720 x 500 window with a scrolling child, whose clip area bounds the
// rows in view. Render only builds draw lists in memory. The font atlas and display size must be
// set before the first call.
void frame(const std::function<void()>& body) {
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(720, 500));
  ImGui::Begin("preview", nullptr, ImGuiWindowFlags_NoDecoration);
  ImGui::BeginChild("scroll", ImVec2(0, 0), true);
  body();
  ImGui::EndChild();
  ImGui::End();
  ImGui::Render();
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 50;
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1280, 800);
  io.DeltaTime = 1.0f / 60.0f;
  // Pairs of first and last code point, ended by 0. ImGui keeps the pointer rather than a copy, so
  // the array has to live until the atlas is built; static ensures that.
  static const ImWchar ranges[] = {0x0020, 0x024F, 0x0600, 0x06FF, 0x2000, 0x206F, 0xFB50, 0xFDFF, 0xFE70, 0xFEFF, 0};
  io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  if (io.Fonts->AddFontFromFileTTF("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 13.0f, nullptr, ranges) ==
      nullptr) {
    std::fprintf(stderr, "bench: DejaVu Sans is missing\n");
    return 2;
  }
  unsigned char* pixels;
  int w, h;
  // This call builds the atlas, so the font and its FreeType builder have to be set before it.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "nvfind-preview-bench";
  std::filesystem::create_directories(dir);
  // One byte more than kPreviewTextBytes, so the text is just over the limit.
  const std::string latin = text_of("The build, the tests and the translations are in place before the release.",
                                    nv::kPreviewTextBytes + 1);
  const std::string arabic = text_of("تمت مراجعة التقارير ومخطط الموقع مع الفريق قبل إصدار النسخة 2026 النهائية.",
                                     nv::kPreviewTextBytes + 1);
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // loaded.
  std::ofstream(dir / "latin.txt") << latin;
  std::ofstream(dir / "arabic.txt") << arabic;
  struct Picture {
    const char* name;
    std::uint32_t w, h;
  } pictures[] = {{"small.png", 100, 100}, {"box.png", 1600, 1200}, {"wide.png", 8000, 1000}};
  for (const Picture& p : pictures) std::ofstream(dir / p.name, std::ios::binary) << png(p.w, p.h);

  std::printf("loader (median of 5)\n");
  std::printf("  %-28s %8.2f ms\n", "text 256 KiB (cut)", load_ms(dir / "latin.txt", 5));
  for (const Picture& p : pictures)
    std::printf("  %-28s %8.2f ms\n", fmt::format("picture {} x {}", p.w, p.h).c_str(), load_ms(dir / p.name, 5));

  std::printf("window, text wrapped at 700 points\n");
  for (const auto& [label, text] : {std::pair{"Latin", &latin}, std::pair{"Arabic", &arabic}}) {
    // A fresh view for each language, so its first frame includes the layout and its layout count
    // starts anew.
    nv::PreviewTextView view;
    std::optional<std::string> shown = nv::preview_text_of(*text);
    view.set_text(*shown);
    auto start = Clock::now();
    frame([&] { view.draw(700); });
    const double first = bench::ms_since(start);
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
      start = Clock::now();
      // The same width as in the first frame, so the wrapping doesn't change; the layout count
      // printed below shows whether any frame laid the text out again.
      frame([&] { view.draw(700); });
      times.push_back(bench::ms_since(start));
    }
    std::printf("  %-8s %zu rows: first frame (layout) %8.2f ms, later frames %6.3f ms (layouts: %zu)\n", label,
                view.galley()->rows.size(), first, bench::median(times), view.layout_count());
  }
  std::filesystem::remove_all(dir);
  ImGui::DestroyContext();
  return 0;
}
