#pragma once
// Opening and reading the program's own files (the settings file, the
// exclusions snapshot, the side files of the index, index.bin) and the files
// a content search reads, safely whatever lies under their names.
//
// Only a regular file is read, after following symbolic links. The name is
// looked at with stat() before anything is opened, so a device is never
// opened at all (opening one can act: a tape rewinds, a terminal becomes the
// controlling one); it is then opened read-only and non-blocking, so a FIFO
// swapped in between the look and the open cannot hang the open, and the
// descriptor itself is checked with fstat(), which is what counts. Anything
// else is refused with invalid data kNotRegularFile.
//
// read_file() is the one whole-file reader. It judges a file by its size
// before it reads anything, so a huge or sparse file costs nothing, and stops
// at its limit should the file grow while it is read. With a magic, the first
// bytes are read and compared before the rest.
//
// Thread safety: every function may run on many threads at once; a
// RegularFile belongs to one thread at a time.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace nv {

// Messages of the refusals (kind invalid_data).
inline constexpr const char* kNotRegularFile = "not a regular file";
inline constexpr const char* kFileTooLarge = "file too large";
inline constexpr const char* kWrongMagic = "wrong magic";

// The default cap of read_file(): far above the program's own small files (a
// settings file or snapshot runs to kilobytes, one naming a hundred thousand
// folders to a few MiB), far below what would strain the memory.
inline constexpr std::uint64_t kSmallFileLimit = std::uint64_t{64} << 20;

// A regular file open for reading, closed when destroyed.
class RegularFile {
 public:
  // Errors: the stat or open error of the path (not_found, permission_denied,
  // ...), or kNotRegularFile.
  static Result<RegularFile> open(const std::string& path);

  RegularFile(RegularFile&& o) noexcept;
  RegularFile& operator=(RegularFile&&) = delete;
  RegularFile(const RegularFile&) = delete;
  ~RegularFile();

  int fd() const { return fd_; }
  // The size fstat() gave when the file was opened.
  std::uint64_t size() const { return size_; }
  // Hands the descriptor over to the caller, who closes it.
  int release();

 private:
  RegularFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// The bytes of the regular file at `path`. Errors: those of RegularFile::open,
// a read error, kFileTooLarge when the file holds more than `limit` bytes,
// kWrongMagic when `magic` is not empty and the file does not begin with it
// (a shorter file included).
Result<std::string> read_file(const std::string& path, std::uint64_t limit = kSmallFileLimit,
                              std::string_view magic = {});

}  // namespace nv
