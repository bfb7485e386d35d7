#pragma once
// The credential store of the server benchmarks: every account's secret is
// the environment variable NVFIND_BENCH_SECRET (none when it is not set);
// nothing is ever stored.

#include <cstdlib>
#include <optional>
#include <string>

#include "core/remote/server_credentials.h"

namespace bench {

struct EnvSecret final : nv::SecretStore {
  std::optional<std::string> read(const std::string&) override {
    const char* s = std::getenv("NVFIND_BENCH_SECRET");
    if (s == nullptr) return std::nullopt;
    return std::string(s);
  }
  bool store(const std::string&, const std::string&) override { return false; }
  void remove(const std::string&) override {}
};

}  // namespace bench
