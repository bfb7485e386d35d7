// Content search speed: how fast a content term goes through one large file
// (block by block, and in one piece for comparison) and how much a small file
// costs from stat to unmap. Files are made in TMPDIR (or /tmp) and removed.
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build/release content_bench
//   build/release/content_bench [MiB of the large file] [small files]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/content/content_file.h"
#include "core/content/content_pattern.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Text that looks like prose and code, without the words the benchmark looks for.
std::string filler(std::size_t bytes) {
  static const char* const words[] = {"the", "report", "of", "config", "value", "return", "int", "main",
                                      "draft", "while", "for", "data", "lorem", "ipsum", "café", "Ünïcode"};
  std::string out;
  out.reserve(bytes + 16);
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  while (out.size() < bytes) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    out += words[state % 16];
    out += (state >> 8) % 11 == 0 ? '\n' : ' ';
  }
  out.resize(bytes);
  return out;
}

void measure(const char* label, const std::string& path, const nv::ContentPattern& pattern, double mib) {
  nv::file_contains(path, pattern);  // warm the page cache
  auto start = Clock::now();
  auto found = nv::file_contains(path, pattern);
  double s = seconds_since(start);
  std::printf("%-44s %8.1f MiB/s  (%s)\n", label, mib / s,
              found ? (*found ? "found" : "not found") : found.error().message().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
  int small_files = argc > 2 ? std::atoi(argv[2]) : 10000;
  const char* tmp = std::getenv("TMPDIR");
  fs::path dir = fs::path(tmp && *tmp ? tmp : "/tmp") / "nvfind-content-bench";
  fs::create_directories(dir);
  std::string big = (dir / "big.txt").string();
  {
    std::ofstream out(big, std::ios::binary);
    std::string chunk = filler(std::size_t{1} << 20);
    for (std::size_t i = 0; i < mib; ++i) out << chunk;
  }

  using enum nv::ContentEncoding;
  struct Case {
    const char* label;
    nv::ContentValue value;
  } cases[] = {
      {"content:needle (any case)", nv::build_content_value("needle", Default, false, false)},
      {"case:content:needle", nv::build_content_value("needle", Default, true, false)},
      {"content:straße (any case)", nv::build_content_value("straße", Default, false, false)},
      {"utf16content:needle", nv::build_content_value("needle", Utf16Le, false, false)},
      {"ansicontent:café", nv::build_content_value("café", SingleByte, false, false)},
      {"regex:content:need.*le", nv::build_content_value("need.*le", Default, false, true)},
  };
  std::printf("one file of %zu MiB, blocks of %zu KiB\n", mib, nv::kContentBlockBytes >> 10);
  for (const Case& c : cases) measure(c.label, big, c.value.pattern, static_cast<double>(mib));
  nv::ContentPattern whole = cases[0].value.pattern;
  whole.max_match_bytes = 0;  // as if unbounded: searched in one piece
  measure("content:needle in one piece", big, whole, static_cast<double>(mib));

  fs::path small_dir = dir / "small";
  fs::create_directories(small_dir);
  std::string text = filler(4096);
  std::vector<std::string> paths;
  for (int i = 0; i < small_files; ++i) {
    paths.push_back((small_dir / fmt::format("f{}.txt", i)).string());
    std::ofstream(paths.back(), std::ios::binary) << text;
  }
  const nv::ContentPattern& needle = cases[0].value.pattern;
  for (const auto& p : paths) nv::file_contains(p, needle);  // warm
  auto start = Clock::now();
  for (const auto& p : paths) nv::file_contains(p, needle);
  double s = seconds_since(start);
  std::printf("%d files of 4 KiB: %.1f us per file (stat, open, fstat, map, search, unmap)\n", small_files,
              s * 1e6 / small_files);

  fs::remove_all(dir);
  return 0;
}
