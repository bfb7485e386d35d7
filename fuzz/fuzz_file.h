#pragma once
// The fuzz input as an open file: the compressed-file readers take a
// descriptor and seek in it, so each input is written to an anonymous
// in-memory file (memfd), which costs no disk and leaves nothing behind.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace nv::fuzzing {

class FuzzFile {
 public:
  FuzzFile(const std::uint8_t* data, std::size_t size) : fd_(::memfd_create("fuzz", MFD_CLOEXEC)) {
    if (fd_ < 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(fd_, data + done, size - done);
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
    if (::lseek(fd_, 0, SEEK_SET) != 0) std::abort();
  }
  ~FuzzFile() { ::close(fd_); }
  FuzzFile(const FuzzFile&) = delete;
  FuzzFile& operator=(const FuzzFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

inline void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace nv::fuzzing
