/*
 * Turns the machine's memory total into a byte limit for the index, and a limit into the estimate
 * at which growth must stop. The meminfo text goes through a line parser, a scaling step and a
 * clamp; the threshold functions are separate arithmetic on whatever limit the caller holds. No
 * state is kept, so each call for the default reads the file again.
 */
#include "core/scan/memory_limit.h"

#include <algorithm>

#include "core/base/parse_decimal.h"
#include "core/base/text.h"
#include "core/scan/mounts.h"

namespace nv {
namespace {

std::optional<std::uint64_t> mem_total_kb(std::string_view text) {
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.starts_with("MemTotal:")) continue;
    // The second white-space separated field.
    size_t i = 0;
    while (i < line.size() && !is_ascii_space(line[i])) ++i;
    while (i < line.size() && is_ascii_space(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !is_ascii_space(line[i])) ++i;
    return parse_decimal<std::uint64_t>(line.substr(start, i - start));
  }
  return std::nullopt;
}

}  // namespace

std::uint64_t memory_limit_from_meminfo(std::optional<std::string_view> meminfo) {
  if (!meminfo) return kGiB;
  std::optional<std::uint64_t> kb = mem_total_kb(*meminfo);
  if (!kb) return kGiB;
  // kB x 1024 / 8; saturating, so an absurd total clamps to the top.
  const std::uint64_t bytes = *kb > UINT64_MAX / 128 ? UINT64_MAX : *kb * 128;
  // 16777216 kB (16 GiB) times 128 is exactly the 2 GiB ceiling; 2097152 kB gives 256 MiB and is
  // raised to 512 MiB.
  return std::clamp(bytes, 512 * kMiB, 2 * kGiB);
}

std::uint64_t default_index_memory_limit() {
  std::optional<std::string> text = read_proc_text("/proc/meminfo");
  return text ? memory_limit_from_meminfo(std::string_view(*text)) : memory_limit_from_meminfo(std::nullopt);
}

std::optional<std::uint64_t> memory_threshold(std::uint64_t limit) {
  if (limit == 0) return std::nullopt;
  // Testing first keeps the unsigned subtraction from wrapping. Both terms are 256 MiB at a limit
  // of 512 MiB; a 300 MiB limit yields 150 MiB, not 44.
  const std::uint64_t margin = limit >= 256 * kMiB ? limit - 256 * kMiB : 0;
  return std::max(margin, limit / 2);
}

bool exceeds_memory_threshold(std::uint64_t limit, std::uint64_t estimate) {
  std::optional<std::uint64_t> t = memory_threshold(limit);
  return t && estimate > *t;
}

}  // namespace nv
