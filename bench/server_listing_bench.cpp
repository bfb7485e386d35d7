// Lists one server into a fresh in-memory index the way a scan does (four
// connections, breadth-first, one merge) and prints how long it took and how
// many entries arrived. bench/server_bench.sh starts a loopback sshd and FTP
// server over a generated tree and times this beside lftp's recursive find.
//
//   server_listing_bench SERVER_PATH_TEXT [--trust FINGERPRINT] [--connections N]
//
// The password comes from the environment variable NVFIND_BENCH_SECRET.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_common.h"
#include "env_secret.h"
#include "core/jobs/server_listing.h"
#include "core/remote/remote_error.h"
#include "core/remote/server_credentials.h"
#include "core/remote/server_errors.h"
#include "core/remote/server_path.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "bench: usage: server_listing_bench SERVER_PATH_TEXT [--trust FP] [--connections N]\n");
    return 2;
  }
  const std::string text = argv[1];
  auto record = nv::parse_server_address(text);
  if (!record) {
    std::fprintf(stderr, "bench: not a server address: %s\n", text.c_str());
    return 2;
  }
  nv::RemoteOptions options;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--trust") {
      record->trusted_fingerprint = argv[i + 1];
    } else if (flag == "--connections") {
      options.max_connections = std::strtoull(argv[i + 1], nullptr, 10);
    } else {
      std::fprintf(stderr, "bench: unknown option %s\n", flag.c_str());
      return 2;
    }
  }
  nv::register_servers(std::span<const nv::ServerRecord>(&*record, 1));
  nv::set_secret_store_for_tests(std::make_shared<bench::EnvSecret>());
  const std::string source = nv::server_path_text(*record);

  nv::SharedIndex index = nv::make_shared_index();
  auto progress = nv::new_index_progress();
  nv::ExclusionMatcher matcher;
  const auto start = bench::Clock::now();
  const bool complete = nv::index_server(index, *progress, matcher, source, options);
  const double ms = bench::ms_since(start);
  if (!complete) {
    auto e = nv::server_error_of(source);
    std::fprintf(stderr, "bench: listing failed: %s\n", e ? nv::remote_error_message(*e).c_str() : "incomplete");
    return 2;
  }
  std::printf("server listing: %llu entries in %.1f ms (%llu connections at most)\n",
              static_cast<unsigned long long>(index->read()->live_count()), ms,
              static_cast<unsigned long long>(options.max_connections));
  return 0;
}
