/*
 * Opens regular files and reads them whole into a string under a size limit. RegularFile::open
 * checks the file's type and gives a handle that owns the descriptor; read_file draws from it
 * through read_some, first the magic if one is asked for, then the rest until end of file. A
 * failure returns an IoError, and the handle closes the descriptor on the way out.
 */
#include "core/base/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace nv {

namespace {

// One read() that retries on signals; 0 at the end of the file.
Result<std::size_t> read_some(int fd, char* dst, std::size_t n, const std::string& path) {
  for (;;) {
    const ssize_t got = ::read(fd, dst, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return fail(IoError::from_errno(errno, path));
  }
}

}  // namespace

Result<RegularFile> RegularFile::open(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(IoError::from_errno(errno, path));
  if (!S_ISREG(st.st_mode)) return fail(IoError::invalid_data(kNotRegularFile));
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(IoError::from_errno(errno, path));
  // The handle owns the descriptor from here, so the error returns below close it.
  RegularFile file(fd, 0);
  // The name may have changed hands between stat() and open(): only the
  // descriptor counts.
  if (::fstat(fd, &st) != 0) return fail(IoError::from_errno(errno, path));
  if (!S_ISREG(st.st_mode)) return fail(IoError::invalid_data(kNotRegularFile));
  file.size_ = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
  return file;
}

// The source is left with -1, so its destructor closes nothing.
RegularFile::RegularFile(RegularFile&& o) noexcept : fd_(std::exchange(o.fd_, -1)), size_(o.size_) {}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

int RegularFile::release() { return std::exchange(fd_, -1); }

Result<std::string> read_file(const std::string& path, std::uint64_t limit, std::string_view magic) {
  auto file = RegularFile::open(path);
  if (!file) return fail(file.error());
  if (file->size() > limit) return fail(IoError::invalid_data(kFileTooLarge));
  std::string bytes;
  if (!magic.empty()) {
    bytes.resize(magic.size());
    std::size_t have = 0;
    // One read may deliver fewer bytes than asked, so the magic is gathered piecewise.
    while (have < magic.size()) {
      auto got = read_some(file->fd(), bytes.data() + have, magic.size() - have, path);
      if (!got) return fail(got.error());
      if (*got == 0) break;
      have += *got;
    }
    if (have < magic.size() || bytes != magic) return fail(IoError::invalid_data(kWrongMagic));
  }
  bytes.reserve(static_cast<std::size_t>(file->size()));
  char buffer[1 << 14];
  for (;;) {
    auto got = read_some(file->fd(), buffer, sizeof buffer, path);
    if (!got) return fail(got.error());
    if (*got == 0) return bytes;
    // The magic already in bytes counts too. With limit 10, 8 bytes held and 4 more read, 12
    // exceeds it and the file is refused before the append.
    if (bytes.size() + *got > limit) return fail(IoError::invalid_data(kFileTooLarge));
    bytes.append(buffer, *got);
  }
}

}  // namespace nv
