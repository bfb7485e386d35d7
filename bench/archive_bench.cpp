// Listing members of compressed files, the way indexing lists them, timed as
// a whole process so it can be set beside another lister of the same file
// (bsdtar -tf) in the same run.
//
//   archive_bench make DIR [members]   writes DIR/members.zip and DIR/members.tar.gz
//                                      (100,000 members of a few bytes each by default)
//   archive_bench list FILE [rounds]   lists FILE rounds times (default 1) and prints
//                                      the member count and each round's time
//
// For example, in a Release build:
//
//   build/release/archive_bench make /var/tmp/arch
//   /usr/bin/time -v build/release/archive_bench list /var/tmp/arch/members.zip
//   /usr/bin/time -v bsdtar -tf /var/tmp/arch/members.zip >/dev/null

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bench_common.h"
#include "core/archive/archive_listing.h"

namespace {

// Members spread over folders as a source tree or a photo backup would be:
// depth 1 to 3, each folder holding up to about a hundred files.
std::string member_path(std::mt19937_64& rng, std::uint64_t i) {
  std::string path = "top-" + std::to_string(i / 10000) + "/";
  if (rng() % 2) path += "part-" + std::to_string(i / 100 % 100) + "/";
  return path + bench::file_like_name(rng, /*folder=*/false);
}

int make(const std::string& dir, std::uint64_t members) {
  for (const auto& [name, gz] : {std::pair{"members.zip", false}, std::pair{"members.tar.gz", true}}) {
    archive* a = archive_write_new();
    if (gz) {
      archive_write_set_format_pax_restricted(a);
      archive_write_add_filter_gzip(a);
    } else {
      archive_write_set_format_zip(a);
    }
    const std::string path = dir + "/" + name;
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) {
      std::fprintf(stderr, "bench: cannot write %s: %s\n", path.c_str(), archive_error_string(a));
      return 2;
    }
    std::mt19937_64 rng(42);
    archive_entry* e = archive_entry_new();
    for (std::uint64_t i = 0; i < members; ++i) {
      const std::string data = "member " + std::to_string(i) + "\n";
      archive_entry_clear(e);
      archive_entry_set_pathname(e, member_path(rng, i).c_str());
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_perm(e, 0644);
      archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
      archive_entry_set_mtime(e, 1600000000 + static_cast<time_t>(i), 0);
      archive_write_header(a, e);
      archive_write_data(a, data.data(), data.size());
    }
    archive_entry_free(e);
    archive_write_close(a);
    archive_write_free(a);
    std::printf("%s: %llu members\n", path.c_str(), static_cast<unsigned long long>(members));
  }
  return 0;
}

int list(const std::string& file, int rounds) {
  std::vector<double> times;
  for (int r = 0; r < rounds; ++r) {
    const auto start = bench::Clock::now();
    auto listing = nv::list_archive_members(file, nv::ArchiveLimits{});
    times.push_back(bench::ms_since(start));
    if (!listing) {
      std::fprintf(stderr, "bench: %s: %s\n", file.c_str(), listing.error().describe().c_str());
      return 2;
    }
    if (r == 0) std::printf("%s: %zu members%s\n", file.c_str(), listing->members.size(), listing->truncated ? " (truncated)" : "");
  }
  std::printf("listing: median %.1f ms over %d rounds\n", bench::median(times), rounds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc >= 3) return make(argv[2], argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 100000);
  if (mode == "list" && argc >= 3) return list(argv[2], argc > 3 ? std::atoi(argv[3]) : 1);
  std::fprintf(stderr, "usage: archive_bench make DIR [members] | list FILE [rounds]\n");
  return 2;
}
