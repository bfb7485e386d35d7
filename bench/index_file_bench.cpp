// Index file benchmark: builds a synthetic store of 2,000,000 entries (names
// of about 17 bytes in a tree 9 levels deep, a few removed), saves it as
// index.bin, loads it back, and compares the load with reading the same
// file's bytes with one read() into a buffer allocated for it. The file is
// read once beforehand so that every timing starts from the page cache.
//
//   index_file_bench [entries] [folder]
//
// Prints the file size, the save time, the raw read time, the load time and
// the ratio load / raw read (goal: within 3). Each timing is the best of 5.
// Build it in Release to measure. With a folder given, index.bin stays there.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_common.h"
#include "bench/synthetic_index.h"
#include "core/index/index_file.h"
#include "core/index/index_store.h"
#include "core/index/name_order.h"

namespace {

using bench::Clock;
using bench::ms_since;

double raw_read_ms(const std::string& path, std::uint64_t size) {
  const auto start = Clock::now();
  auto buffer = std::make_unique_for_overwrite<char[]>(size);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::uint64_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, buffer.get() + got, size - got);
    if (n <= 0) break;
    got += static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  const double ms = ms_since(start);
  if (got != size) std::fprintf(stderr, "short read: %llu of %llu\n", (unsigned long long)got, (unsigned long long)size);
  volatile char sink = buffer[size / 2];
  (void)sink;
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t entries = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2000000;
  const std::string folder =
      argc > 2 ? argv[2] : (std::filesystem::temp_directory_path() / "nvfind-index-file-bench").string();
  const std::string path = folder + "/index.bin";

  const auto build_start = Clock::now();
  nv::IndexStore store = bench::make_synthetic_store("/bench", entries, /*remove_every=*/1000);
  std::printf("entries                %llu (built in %.0f ms)\n", (unsigned long long)store.entry_total(),
              ms_since(build_start));

  double save_ms = 1e300;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    if (auto r = nv::save_index_file(store, path, nullptr); !r) {
      std::fprintf(stderr, "save failed: %s\n", r.error().message().c_str());
      return 1;
    }
    save_ms = std::min(save_ms, ms_since(start));
  }
  const std::uint64_t size = std::filesystem::file_size(path);
  std::printf("file size              %.1f MiB\n", size / 1048576.0);
  std::printf("save (with fsync)      %.1f ms\n", save_ms);

  raw_read_ms(path, size);  // into the page cache
  double raw_ms = 1e300, load_ms = 1e300;
  for (int i = 0; i < 5; ++i) {
    raw_ms = std::min(raw_ms, raw_read_ms(path, size));
    const auto start = Clock::now();
    auto loaded = nv::load_index_file(path, nullptr);
    const double ms = ms_since(start);
    if (!loaded) {
      std::fprintf(stderr, "load failed: %s\n", loaded.error().message().c_str());
      return 1;
    }
    if (loaded->entry_total() != store.entry_total() || loaded->name_order() != store.name_order()) {
      std::fprintf(stderr, "loaded store differs\n");
      return 1;
    }
    load_ms = std::min(load_ms, ms);
  }
  std::printf("raw read (one read)    %.1f ms\n", raw_ms);
  std::printf("load                   %.1f ms\n", load_ms);
  std::printf("load / raw read        %.2f (goal: within 3)\n", load_ms / raw_ms);
  // A folder given on the command line keeps its index.bin for other tools.
  if (argc <= 2) std::filesystem::remove_all(folder);
  return 0;
}
