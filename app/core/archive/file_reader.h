#pragma once
// A forward reader over an open file with an 8 KiB buffer, for the readers
// that parse compressed-file headers themselves (RAR, gz, zip). Skips over
// data by seeking, so a reader touches only the bytes it parses.
//
// One thread owns a FileReader; it does not own the descriptor.

#include <cstddef>
#include <cstdint>

#include "core/base/result.h"

namespace nv {

class FileReader {
 public:
  static constexpr std::size_t kBufferBytes = 8192;

  // Reads `fd` from its current offset (`start` says which offset that is).
  explicit FileReader(int fd, std::uint64_t start = 0) : fd_(fd), position_(start) {}

  // Fills `dst` with the next n bytes; unexpected_eof when the file ends first,
  // the system's error otherwise.
  Result<void> read_exact(void* dst, std::size_t n);

  // Up to n bytes; fewer only at the end of the file.
  Result<std::size_t> read_some(void* dst, std::size_t n);

  // Moves n bytes forward without reading them (the file may end before).
  Result<void> skip(std::uint64_t n);

  // Moves to an absolute offset.
  Result<void> seek(std::uint64_t offset);

  std::uint64_t position() const { return position_; }

 private:
  Result<std::size_t> fill();

  int fd_;
  std::uint64_t position_;  // offset of the next byte handed out
  unsigned char buffer_[kBufferBytes];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// Little-endian numbers from bytes.
inline std::uint16_t load_le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t load_le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t load_le64(const unsigned char* p) {
  return load_le32(p) | (static_cast<std::uint64_t>(load_le32(p + 4)) << 32);
}

}  // namespace nv
