#include "core/base/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace nv {

Result<std::string> read_file(const std::string& path, std::uint64_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(IoError::from_errno(errno, path));
  auto result = [&]() -> Result<std::string> {
    std::string bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      if (static_cast<std::uint64_t>(st.st_size) > limit) return fail(IoError::invalid_data("file too large"));
      bytes.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buffer[1 << 14];
    while (true) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(IoError::from_errno(errno, path));
      }
      if (n == 0) return bytes;
      if (bytes.size() + static_cast<std::size_t>(n) > limit) return fail(IoError::invalid_data("file too large"));
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  }();
  ::close(fd);
  return result;
}

}  // namespace nv
