#pragma once
// What the benchmark programs share: timing, a median, and synthetic names
// that look like a disk's. Each benchmark is its own program; this header
// keeps their synthetic data alike so their figures can be compared.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A small, fast, seeded generator (xorshift64); next(n) is in [0, n).
struct Rng {
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  std::uint64_t next(std::uint64_t n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state % n;
  }
};

// Names like "report_2291.pdf", "IMG_4402.JPG", "notes-beta-17.md" (about 17
// bytes): mostly lower-case ASCII, about one in eight with capitals, some
// non-ASCII.
inline std::string file_like_name(std::mt19937_64& rng, bool folder) {
  static const char* const stems[] = {"report", "notes",   "img",     "IMG",   "backup", "draft",  "invoice",
                                      "photo",  "project", "Summary", "data",  "build",  "release", "music",
                                      "track",  "scan",    "café",    "video", "lib",    "module"};
  static const char* const joins[] = {"_", "-", "", "-beta-", "_final_", " "};
  static const char* const exts[] = {".txt", ".pdf", ".jpg", ".JPG", ".md", ".cpp", ".h", ".png", ".mp3", ".zip"};
  std::string name = stems[rng() % std::size(stems)];
  name += joins[rng() % std::size(joins)];
  name += std::to_string(rng() % 100000);
  if (!folder) name += exts[rng() % std::size(exts)];
  if (rng() % 4 == 0) name += "_v" + std::to_string(rng() % 10);
  return name;
}

// Names built of words, digits and separators, with a few capitals and Arabic
// words, and an extension on most files: what query benchmarks search.
inline std::string word_name(Rng& rng, bool folder) {
  static const char* const words[] = {"report", "photo", "IMG", "backup", "notes", "draft", "Final", "invoice",
                                      "music", "track", "video", "clip", "data", "config", "main", "test",
                                      "\xD9\x85\xD8\xAF\xD8\xB1\xD8\xB3\xD8\xA9", "lib", "src", "build", "cache",
                                      "Project", "summer", "vacation", "scan", "letter", "budget", "plan"};
  static const char* const exts[] = {".txt", ".jpg", ".png", ".pdf", ".mp3", ".cpp", ".h", ".json", ".md",
                                     ".docx", ".zip", ".log"};
  static const char* const seps[] = {"_", "-", " ", ".", ""};
  std::string name = words[rng.next(std::size(words))];
  for (std::uint64_t i = rng.next(3); i > 0; --i) {
    name += seps[rng.next(std::size(seps))];
    name += rng.next(3) == 0 ? std::to_string(rng.next(10000)) : words[rng.next(std::size(words))];
  }
  if (!folder && rng.next(10) != 0) name += exts[rng.next(std::size(exts))];
  return name;
}

}  // namespace bench
