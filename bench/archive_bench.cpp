// Listing members of compressed files, the way indexing lists them, timed as
// a whole process so it can be set beside another lister of the same file
// (bsdtar -tf) in the same run.
//
//   archive_bench make DIR [members]   writes DIR/members.zip and DIR/members.tar.gz
//                                      (100,000 members of a few bytes each by default)
//   archive_bench list FILE [rounds]   lists FILE rounds times (default 1) and prints
//                                      the member count and each round's time
//   archive_bench into-index DIR [zips] [entries]
//                                      writes `zips` small zip files (default 1,000) into
//                                      DIR, puts them into an index of `entries` entries
//                                      (default 2,000,000) and times listing them into it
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
#include "core/archive/archive_kind.h"
#include "core/archive/archive_listing.h"
#include "core/index/job_state.h"
#include "core/index/shared_index.h"
#include "core/jobs/archive_index.h"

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

// Small zips of 20 members each in DIR, then an index of the real folder DIR
// (holding them) beside synthetic folders up to `entries` entries in all.
int into_index(const std::string& dir, std::uint64_t zips, std::uint64_t entries) {
  std::mt19937_64 rng(7);
  for (std::uint64_t z = 0; z < zips; ++z) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    const std::string path = dir + "/small-" + std::to_string(z) + ".zip";
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) {
      std::fprintf(stderr, "bench: cannot write %s\n", path.c_str());
      return 2;
    }
    archive_entry* e = archive_entry_new();
    for (int i = 0; i < 20; ++i) {
      archive_entry_clear(e);
      archive_entry_set_pathname(e, ("docs/" + bench::file_like_name(rng, false)).c_str());
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_perm(e, 0644);
      archive_entry_set_size(e, 2);
      archive_entry_set_mtime(e, 1600000000, 0);
      archive_write_header(a, e);
      archive_write_data(a, "x\n", 2);
    }
    archive_entry_free(e);
    archive_write_close(a);
    archive_write_free(a);
  }
  nv::IndexStore store;
  const nv::EntryId root = store.insert_entry_next(dir, nv::kNoEntry, true, 0, nv::kMissingTime);
  for (std::uint64_t z = 0; z < zips; ++z)
    store.insert_entry_next("small-" + std::to_string(z) + ".zip", root, false, 1000, 1600000000);
  nv::EntryId folder = root;
  while (store.entry_total() < entries) {
    if (store.entry_total() % 100 == 0)
      folder = store.insert_entry_next(bench::file_like_name(rng, true), root, true, 0, 1600000000);
    else {
      // Only the real zips are compressed files: the synthetic ".zip" names get another suffix.
      std::string name = bench::file_like_name(rng, false);
      if (nv::archive_kind_of(name) != nv::ArchiveKind::None) name += ".txt";
      store.insert_entry_next(name, folder, false, 1234, 1600000000);
    }
  }
  nv::SharedIndex index = nv::make_shared_index(std::move(store));
  auto progress = nv::new_index_progress();
  nv::ExclusionMatcher matcher;
  matcher.index_archives = true;
  const auto start = bench::Clock::now();
  const std::uint64_t changes = nv::list_archives_into_index(index, *progress, matcher);
  const double ms = bench::ms_since(start);
  std::printf("%llu compressed files into an index of %llu entries: %llu changes, %.1f ms (%llu failed)\n",
              static_cast<unsigned long long>(zips), static_cast<unsigned long long>(entries),
              static_cast<unsigned long long>(changes), ms,
              static_cast<unsigned long long>(progress->archives_failed.load()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc >= 3) return make(argv[2], argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 100000);
  if (mode == "list" && argc >= 3) return list(argv[2], argc > 3 ? std::atoi(argv[3]) : 1);
  if (mode == "into-index" && argc >= 3)
    return into_index(argv[2], argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1000,
                      argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 2000000);
  std::fprintf(stderr, "usage: archive_bench make DIR [members] | list FILE [rounds] | into-index DIR [zips] [entries]\n");
  return 2;
}
