// What watching a whole tree costs live monitoring: the time to put an
// inotify watch on every folder (the walk live monitoring does at each start)
// and the kernel memory those watches hold.
//
//   watch_bench TREE [runs]
//
// Kernel memory is the kernel memory charged to this process's memory cgroup
// (memory.kmem.usage_in_bytes with cgroup v1, the "slab" line of memory.stat
// with cgroup v2) before and after: the inotify marks are charged to the
// cgroup of the process that adds them. Run it alone in a fresh cgroup, so
// nothing else is counted, e.g. with cgroup v1:
//   mkdir /sys/fs/cgroup/memory/watch-bench
//   sh -c 'echo $$ > /sys/fs/cgroup/memory/watch-bench/cgroup.procs; exec watch_bench TREE'
// The folders' inodes stay pinned in the inode cache while watched; they are
// cached already after an index build and are not counted here. The watch
// limit (fs.inotify.max_user_watches) must exceed the folder count; the
// program says so when it does not.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "core/live/inotify_watcher.h"

namespace {

using Clock = std::chrono::steady_clock;

// The memory cgroup folder of this process ("" when none is found).
std::string own_memory_cgroup(bool* v2) {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  std::string unified;
  while (std::getline(in, line)) {
    // "id:controllers:path"
    const auto a = line.find(':');
    const auto b = line.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1);
    const std::string path = line.substr(b + 1);
    std::istringstream list(controllers);
    for (std::string c; std::getline(list, c, ',');) {
      if (c == "memory") {
        *v2 = false;
        return "/sys/fs/cgroup/memory" + path;
      }
    }
    if (controllers.empty()) unified = "/sys/fs/cgroup" + path;
  }
  *v2 = true;
  return unified;
}

// Kernel memory charged to this process's cgroup; -1 when it cannot be read.
long long cgroup_kernel_bytes() {
  bool v2 = false;
  const std::string dir = own_memory_cgroup(&v2);
  if (dir.empty()) return -1;
  if (!v2) {
    std::ifstream in(dir + "/memory.kmem.usage_in_bytes");
    long long v = -1;
    in >> v;
    return in ? v : -1;
  }
  std::ifstream in(dir + "/memory.stat");
  std::string key;
  long long v = 0;
  while (in >> key >> v)
    if (key == "slab") return v;
  return -1;
}

long long read_limit() {
  std::ifstream in("/proc/sys/fs/inotify/max_user_watches");
  long long v = -1;
  in >> v;
  return v;
}

double mib(long long bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: watch_bench TREE [runs]\n");
    return 2;
  }
  const std::string tree = argv[1];
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  std::printf("tree %s, fs.inotify.max_user_watches %lld\n", tree.c_str(), read_limit());
  for (int run = 1; run <= runs; ++run) {
    auto channel = std::make_shared<nv::WatchChannel>();
    auto made = nv::InotifyWatcher::create(channel, {});
    if (!made) {
      std::fprintf(stderr, "bench: %s\n", made.error().message().c_str());
      return 2;
    }
    std::unique_ptr<nv::InotifyWatcher> watcher = std::move(*made);
    const long long kernel_before = cgroup_kernel_bytes();
    const auto t0 = Clock::now();
    auto r = watcher->watch_tree(tree, {});
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!r) {
      std::fprintf(stderr, "bench: %s\n", r.error().message().c_str());
      return 2;
    }
    const long long kernel_after = cgroup_kernel_bytes();
    std::printf("run %d: %llu folders watched, %llu skipped, %.3f s (%.2f us a folder)\n", run,
                static_cast<unsigned long long>(r->folders), static_cast<unsigned long long>(r->skipped), seconds,
                seconds * 1e6 / static_cast<double>(r->folders));
    if (kernel_before >= 0 && kernel_after >= 0) {
      const long long bytes = kernel_after - kernel_before;
      std::printf("  kernel memory of this cgroup: %+.1f MiB (%.0f bytes a watch)\n", mib(bytes),
                  static_cast<double>(bytes) / static_cast<double>(r->folders));
    } else {
      std::printf("  kernel memory: the memory cgroup cannot be read\n");
    }
    const auto t1 = Clock::now();
    watcher.reset();
    std::printf("  dropping every watch: %.3f s\n", std::chrono::duration<double>(Clock::now() - t1).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  return 0;
}
