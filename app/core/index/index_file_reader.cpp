/*
 * Reads an index either from a file descriptor through one buffer or straight from bytes in
 * memory; a non-null memory_ selects the second way in each method. Sequential calls (next(),
 * read_exact(), skip()) move position_ and share the buffer, so they belong to one thread at a
 * time. In file mode the descriptor stands at position_ plus the unread buffered bytes, and
 * pulled_ counts how far it has come. read_at() touches none of that state, so several threads may
 * call it at once; a later skip() then moves the sequential position past what they read.
 */
#include "core/index/index_file_reader.h"

#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <utility>

#include "core/base/read_file.h"

namespace nv {

Result<IndexFileReader> IndexFileReader::open(const std::string& path, IndexProgress* progress) {
  auto file = RegularFile::open(path);
  if (!file) return fail(file.error());
  IndexFileReader r;
  r.size_ = file->size();
  // From here r owns the descriptor, so its destructor closes it on any way out.
  r.fd_ = file->release();
  r.path_ = path;
  r.progress_ = progress;
  r.buffer_ = std::make_unique_for_overwrite<char[]>(kBufferBytes);
  if (progress != nullptr) progress->total.store(r.size_);
  return r;
}

// Borrows the bytes without copying: they must outlive the reader and every view next() gives out.
IndexFileReader IndexFileReader::over_bytes(std::string_view bytes) {
  IndexFileReader r;
  r.memory_ = bytes.data();
  r.size_ = bytes.size();
  return r;
}

IndexFileReader::IndexFileReader(IndexFileReader&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)),
      path_(std::move(o.path_)),
      progress_(o.progress_),
      memory_(o.memory_),
      buffer_(std::move(o.buffer_)),
      buf_pos_(o.buf_pos_),
      buf_len_(o.buf_len_),
      size_(o.size_),
      position_(o.position_),
      pulled_(o.pulled_),
      published_(o.published_) {}

IndexFileReader::~IndexFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

// One read() of at most n bytes, retried when a signal interrupts it. It may return fewer than
// asked, and 0 means end of file, which callers must turn into an error themselves.
Result<std::size_t> IndexFileReader::pull(char* dst, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd_, dst, n);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(IoError::from_errno(errno, path_));
    }
    pulled_ += static_cast<std::uint64_t>(got);
    // Progress is stored and a stop request noticed once at least 1 MiB (0xFFFFF + 1 bytes) has
    // come in since the last time, not on every read.
    if (memory_ == nullptr && pulled_ - published_ > 0xFFFFF) {
      if (auto p = publish(); !p) return fail(p.error());
    }
    return static_cast<std::size_t>(got);
  }
}

Result<void> IndexFileReader::publish() {
  published_ = pulled_;
  if (progress_ == nullptr) return {};
  progress_->done.store(memory_ == nullptr ? pulled_ : position_);
  if (progress_->stop.load()) return fail(IoError::cancelled());
  return {};
}

Result<void> IndexFileReader::read_exact(char* dst, std::size_t n) {
  if (memory_ != nullptr) {
    if (n > remaining()) {
      position_ = size_;
      return fail(IoError::unexpected_eof());
    }
    std::memcpy(dst, memory_ + position_, n);
    position_ += n;
    return {};
  }
  const std::size_t from_buffer = std::min(n, buf_len_ - buf_pos_);
  std::memcpy(dst, buffer_.get() + buf_pos_, from_buffer);
  buf_pos_ += from_buffer;
  position_ += from_buffer;
  std::size_t done = from_buffer;
  while (done < n) {
    // The buffer is drained by now, so reading past it loses no bytes and keeps their order.
    if (n - done >= kBufferBytes) {
      // Large pieces (whole name pools) go straight to their place.
      auto got = pull(dst + done, n - done);
      if (!got) return fail(got.error());
      if (*got == 0) return fail(IoError::unexpected_eof());
      done += *got;
      position_ += *got;
      continue;
    }
    auto got = pull(buffer_.get(), kBufferBytes);
    if (!got) return fail(got.error());
    if (*got == 0) return fail(IoError::unexpected_eof());
    buf_pos_ = 0;
    buf_len_ = *got;
    const std::size_t take = std::min(n - done, buf_len_);
    std::memcpy(dst + done, buffer_.get(), take);
    buf_pos_ = take;
    done += take;
    position_ += take;
  }
  return {};
}

Result<std::string_view> IndexFileReader::next(std::size_t n) {
  if (memory_ != nullptr) {
    if (n > remaining()) {
      position_ = size_;
      return fail(IoError::unexpected_eof());
    }
    std::string_view v(memory_ + position_, n);
    position_ += n;
    return v;
  }
  if (n > kBufferBytes) return fail(IoError::other("index reader: piece larger than its buffer"));
  if (buf_len_ - buf_pos_ < n) {
    const std::size_t left = buf_len_ - buf_pos_;
    // The unread tail moves to the front so that the n bytes lie in one piece: with 3 bytes left
    // and n = 8, those 3 are kept and at least 5 more are pulled. This overwrites the buffer, so
    // views from earlier calls in file mode end here.
    std::memmove(buffer_.get(), buffer_.get() + buf_pos_, left);
    buf_pos_ = 0;
    buf_len_ = left;
    while (buf_len_ < n) {
      auto got = pull(buffer_.get() + buf_len_, kBufferBytes - buf_len_);
      if (!got) return fail(got.error());
      if (*got == 0) return fail(IoError::unexpected_eof());
      buf_len_ += *got;
    }
  }
  std::string_view v(buffer_.get() + buf_pos_, n);
  buf_pos_ += n;
  position_ += n;
  return v;
}

// Publishes the last stretch, too short to reach the 1 MiB step, and gives a stop request one more
// chance to cancel.
Result<void> IndexFileReader::finish() { return publish(); }

Result<void> IndexFileReader::read_at(char* dst, std::size_t n, std::uint64_t offset) const {
  if (progress_ != nullptr && progress_->stop.load()) return fail(IoError::cancelled());
  // Written as a subtraction because offset + n could wrap around.
  if (offset > size_ || n > size_ - offset) return fail(IoError::unexpected_eof());
  if (memory_ != nullptr) {
    std::memcpy(dst, memory_ + offset, n);
    return {};
  }
  std::size_t done = 0;
  while (done < n) {
    // pread() leaves the descriptor's own offset alone, which the sequential calls rely on.
    const ssize_t got = ::pread(fd_, dst + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(IoError::from_errno(errno, path_));
    }
    // The file shrank after its length was taken.
    if (got == 0) return fail(IoError::unexpected_eof());
    done += static_cast<std::size_t>(got);
  }
  return {};
}

Result<void> IndexFileReader::skip(std::uint64_t n) {
  if (n > remaining()) {
    position_ = size_;
    return fail(IoError::unexpected_eof());
  }
  position_ += n;
  if (memory_ != nullptr) return {};
  const std::uint64_t buffered = buf_len_ - buf_pos_;
  const std::uint64_t from_buffer = std::min(n, buffered);
  buf_pos_ += from_buffer;
  if (n > from_buffer) {
    const std::uint64_t rest = n - from_buffer;
    // The descriptor is already past the buffered bytes, so only the rest is sought: skipping 1000
    // with 100 buffered seeks 900. Those 900 count as pulled, which is how bytes fetched by
    // read_at() reach the progress figure.
    if (::lseek(fd_, static_cast<off_t>(rest), SEEK_CUR) < 0) return fail(IoError::from_errno(errno, path_));
    pulled_ += rest;
  }
  if (pulled_ - published_ > 0xFFFFF) return publish();
  return {};
}

}  // namespace nv
