#pragma once
// A chain of nested folders deeper than one path may be long (PATH_MAX), made
// and removed step by step through folder descriptors, as no call can take
// the whole path.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace nv::testing {

// Makes `top` and `levels` nested folders below it named "level-0000",
// "level-0001", ... (10 bytes each, so 410 levels pass 4,096 bytes), and an
// empty file "bottom.txt" in the deepest; gives the number of levels made.
inline int make_deep_chain(const std::string& top, int levels) {
  ::mkdir(top.c_str(), 0755);
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  int made = 0;
  for (; made < levels; ++made) {
    char name[16];
    std::snprintf(name, sizeof name, "level-%04d", made);
    if (::mkdirat(fd, name, 0755) != 0) break;
    const int next = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
    if (fd < 0) return made;
  }
  const int file = ::openat(fd, "bottom.txt", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  if (file >= 0) ::close(file);
  ::close(fd);
  return made;
}

// Removes a tree at its end by a tool that walks by descriptors; the
// temporary folder's own clean-up goes by whole paths and stops at PATH_MAX.
struct RemoveDeep {
  std::string path;
  ~RemoveDeep() { (void)std::system(("rm -rf '" + path + "'").c_str()); }
};

}  // namespace nv::testing
