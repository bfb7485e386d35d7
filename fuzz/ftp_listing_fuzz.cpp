// Fuzz target of the FTP listing-line readers (MLSD facts, LIST in the Unix
// and DOS shapes): any line gives an entry or nothing, never a crash, and an
// entry is always a usable name.

#include <cstdint>
#include <string_view>

#include "core/remote/ftp_listing.h"
#include "fuzz_file.h"

namespace {

void check_entry(const std::optional<nv::RemoteEntry>& e, bool before_1970_is_missing) {
  if (!e) return;
  nv::fuzzing::check(!e->name.empty() && e->name != "." && e->name != "..");
  nv::fuzzing::check(e->name.find('/') == std::string::npos);
  nv::fuzzing::check(!(e->is_dir && e->is_link));
  nv::fuzzing::check(!e->is_dir || e->size == 0);
  // LIST dates before 1970 read as missing; MLSD keeps whatever instant the facts say.
  if (before_1970_is_missing) nv::fuzzing::check(e->mtime == nv::kMissingTime || e->mtime >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first byte picks "now" for LIST dates without a year, around 2024.
  const std::int64_t now = 1704067200 + (size > 0 ? static_cast<std::int64_t>(data[0]) * 86400 * 3 : 0);
  while (!input.empty()) {
    size_t nl = input.find('\n');
    std::string_view line = input.substr(0, nl);
    check_entry(nv::parse_mlsd_line(line), false);
    check_entry(nv::parse_list_line(line, now), true);
    if (nl == std::string_view::npos) break;
    input.remove_prefix(nl + 1);
  }
  return 0;
}
