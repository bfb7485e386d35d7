#include "core/index/scan_benchmark.h"

namespace nv {

// Placeholder until the pipelined benchmark lands with the scan.
std::expected<void, std::string> run_scan_benchmark(const std::vector<std::string>&) {
  return std::unexpected(std::string("the scan benchmark is not available in this build"));
}

}  // namespace nv
