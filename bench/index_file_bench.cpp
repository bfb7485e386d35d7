// Index file benchmark: builds a synthetic store of 2,000,000 entries (names
// of about 17 bytes in a tree 9 levels deep, a few removed), saves it as
// index.bin, loads it back, and compares the load with reading the same
// file's bytes with read() into one buffer reused by every run (what copying
// the file from the page cache costs, as `cat` does). The file is read once
// beforehand so that every timing starts from the page cache.
//
//   index_file_bench [entries] [folder]
//   index_file_bench --file F      time loading an existing index.bin F
//
// Prints the file size, the save time, the raw read time, the load time and
// the ratio load / raw read (goal: within 1.5). Each timing is the best of 5,
// the median beside it. Build it in Release to measure. With a folder given,
// index.bin stays there.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/synthetic_index.h"
#include "core/index/index_file.h"
#include "core/index/index_store.h"
#include "core/index/name_order.h"

namespace {

using bench::Clock;
using bench::ms_since;

// Reads the whole file into `buffer` (room for `size` bytes, reused by every
// run so that its pages are already mapped).
double raw_read_ms(const std::string& path, std::uint64_t size, char* buffer) {
  const auto start = Clock::now();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::uint64_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, buffer + got, size - got);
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
  std::string given_file;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--file") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "usage: index_file_bench [entries] [folder] | --file F\n");
        return 2;
      }
      given_file = argv[++i];
    } else {
      args.emplace_back(argv[i]);
    }
  }
  const std::uint64_t entries = !args.empty() ? std::strtoull(args[0].c_str(), nullptr, 10) : 2000000;
  const bool keep = args.size() > 1 || !given_file.empty();
  const std::string folder =
      args.size() > 1 ? args[1] : (std::filesystem::temp_directory_path() / "nvfind-index-file-bench").string();
  const std::string path = given_file.empty() ? folder + "/index.bin" : given_file;

  std::optional<nv::IndexStore> store;
  if (given_file.empty()) {
    const auto build_start = Clock::now();
    store.emplace(bench::make_synthetic_store("/bench", entries, /*remove_every=*/1000));
    std::printf("entries                %llu (built in %.0f ms)\n", (unsigned long long)store->entry_total(),
                ms_since(build_start));
    std::vector<double> save;
    for (int i = 0; i < 5; ++i) {
      const auto start = Clock::now();
      if (auto r = nv::save_index_file(*store, path, nullptr); !r) {
        std::fprintf(stderr, "save failed: %s\n", r.error().message().c_str());
        return 1;
      }
      save.push_back(ms_since(start));
    }
    std::printf("save (with fsync)      %.1f ms (median %.1f)\n", *std::min_element(save.begin(), save.end()),
                bench::median(save));
  }
  std::error_code ec;
  const std::uint64_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(), ec.message().c_str());
    return 1;
  }
  std::printf("file size              %.1f MiB\n", size / 1048576.0);

  auto buffer = std::make_unique_for_overwrite<char[]>(size);
  raw_read_ms(path, size, buffer.get());  // into the page cache, and the buffer's pages mapped
  std::vector<double> raw, load;
  std::uint64_t loaded_entries = 0;
  for (int i = 0; i < 5; ++i) {
    raw.push_back(raw_read_ms(path, size, buffer.get()));
    const auto start = Clock::now();
    auto loaded = nv::load_index_file(path, nullptr);
    const double ms = ms_since(start);
    if (!loaded) {
      std::fprintf(stderr, "load failed: %s\n", loaded.error().message().c_str());
      return 1;
    }
    if (store && (loaded->entry_total() != store->entry_total() || loaded->name_order() != store->name_order())) {
      std::fprintf(stderr, "loaded store differs\n");
      return 1;
    }
    loaded_entries = loaded->entry_total();
    load.push_back(ms);
  }
  const double raw_ms = *std::min_element(raw.begin(), raw.end());
  const double load_ms = *std::min_element(load.begin(), load.end());
  if (!given_file.empty()) std::printf("entries                %llu\n", (unsigned long long)loaded_entries);
  std::printf("raw read (reused buf)  %.1f ms (median %.1f)\n", raw_ms, bench::median(raw));
  std::printf("load                   %.1f ms (median %.1f)\n", load_ms, bench::median(load));
  std::printf("load / raw read        %.2f (goal: within 1.5)\n", load_ms / raw_ms);
  // A folder or file given on the command line keeps its index.bin for other tools.
  if (!keep) std::filesystem::remove_all(folder);
  return 0;
}
