#pragma once
// The reader under the index file loader: index.bin through a 1 MiB buffer,
// or bytes already in memory (tests and the fuzz target), with the number of
// bytes that remain known at every step.
//
// Knowing what remains is what lets the loader check every count in the file
// (entries, pools, pool lengths, name-order length, the old versions' block
// lengths) against the bytes that could back it before it allocates anything
// from it. Only a regular file is read (RegularFile, read_file.h: a FIFO or a
// device under the name is refused at once, never opened or read), and its
// length comes from fstat, so a link to /dev/zero costs nothing.
//
// Progress: with a record, the file's length is published as `total`; every
// time more than 1 MiB has been read since the last publication, and at
// finish(), the count is published as `done` and a raised `stop` makes the
// read fail with "cancelled".
//
// Large sections are read in parallel: read_at() copies bytes from any
// offset and may run on several threads at once, each into its own place;
// skip() then moves past them and publishes the count. A raised stop makes
// read_at() fail with "cancelled" before it reads.
//
// Errors: a read that needs more bytes than the file gives is "failed to fill
// whole buffer"; open and read failures pass on as they are.
//
// One thread owns a reader; only read_at() may be called from others.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/index/job_state.h"

namespace nv {

class IndexFileReader {
 public:
  static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

  static Result<IndexFileReader> open(const std::string& path, IndexProgress* progress);
  // Reads `bytes`, which must outlive the reader.
  static IndexFileReader over_bytes(std::string_view bytes);

  IndexFileReader(IndexFileReader&& o) noexcept;
  IndexFileReader& operator=(IndexFileReader&&) = delete;
  ~IndexFileReader();

  // Bytes between the current position and the end of the file.
  std::uint64_t remaining() const { return position_ <= size_ ? size_ - position_ : 0; }

  // Copies the next n bytes into dst.
  Result<void> read_exact(char* dst, std::size_t n);
  // The next n bytes (n <= kBufferBytes), valid until the next call.
  Result<std::string_view> next(std::size_t n);
  // Publishes the final count; "cancelled" when stop is raised.
  Result<void> finish();

  // Offset of the next byte to hand out, from the start of the file.
  std::uint64_t position() const { return position_; }
  // Length of the file (of the bytes in memory mode).
  std::uint64_t size() const { return size_; }
  // Copies the n bytes at `offset` into dst without moving; any thread.
  Result<void> read_at(char* dst, std::size_t n, std::uint64_t offset) const;
  // Moves past the next n bytes, which read_at() reads.
  Result<void> skip(std::uint64_t n);

 private:
  IndexFileReader() = default;
  Result<std::size_t> pull(char* dst, std::size_t n);  // one read() from the file, 0 at its end
  Result<void> publish();

  int fd_ = -1;
  std::string path_;
  IndexProgress* progress_ = nullptr;
  const char* memory_ = nullptr;     // memory mode: the bytes, else nullptr
  std::unique_ptr<char[]> buffer_;   // file mode
  std::size_t buf_pos_ = 0;
  std::size_t buf_len_ = 0;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;       // bytes handed out so far
  std::uint64_t pulled_ = 0;         // bytes read from the file so far
  std::uint64_t published_ = 0;
};

}  // namespace nv
