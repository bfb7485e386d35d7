/*
 * Serves small reads from one buffer and seeks when a skip goes past it. position_ counts bytes
 * handed out or skipped, while the descriptor's own offset runs ahead by what is still buffered,
 * so other code must not move the descriptor between calls.
 */
#include "core/archive/file_reader.h"

#include <errno.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace nv {

Result<std::size_t> FileReader::fill() {
  // Emptied before reading, so a failed read leaves no stale bytes to hand out.
  begin_ = end_ = 0;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_, kBufferBytes);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(IoError::from_errno(errno));
    }
    end_ = static_cast<std::size_t>(got);
    return end_;
  }
}

Result<std::size_t> FileReader::read_some(void* dst, std::size_t n) {
  auto* out = static_cast<unsigned char*>(dst);
  std::size_t done = 0;
  while (done < n) {
    if (begin_ == end_) {
      auto got = fill();
      if (!got) return fail(got.error());
      if (*got == 0) break;
    }
    const std::size_t take = std::min(n - done, end_ - begin_);
    std::memcpy(out + done, buffer_ + begin_, take);
    begin_ += take;
    done += take;
  }
  position_ += done;
  return done;
}

Result<void> FileReader::read_exact(void* dst, std::size_t n) {
  auto got = read_some(dst, n);
  if (!got) return fail(got.error());
  if (*got != n) return fail(IoError::unexpected_eof());
  return {};
}

Result<void> FileReader::skip(std::uint64_t n) {
  const std::size_t buffered = end_ - begin_;
  if (n <= buffered) {
    begin_ += static_cast<std::size_t>(n);
    position_ += n;
    return {};
  }
  if (n > std::numeric_limits<std::uint64_t>::max() - position_) return fail(IoError::invalid_data("offset too large"));
  // Goes by position_, not the descriptor's offset: after 10 bytes of a full first buffer,
  // skipping 9000 leads to 9010, though the descriptor stands at 8192.
  return seek(position_ + n);
}

Result<void> FileReader::seek(std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
    return fail(IoError::invalid_data("offset too large"));
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return fail(IoError::from_errno(errno));
  // The buffered bytes belong to the old offset; kept, they would be handed out as data from the
  // new one.
  begin_ = end_ = 0;
  position_ = offset;
  return {};
}

}  // namespace nv
