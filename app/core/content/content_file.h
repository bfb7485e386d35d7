#pragma once
// Reading a file's bytes for a content search, safely.
//
// Only a regular file of at most kMaxContentFileBytes (by its real size, after
// following symbolic links) is read, opened as every file of the program is
// (RegularFile, read_file.h: devices and FIFOs are never opened, nothing
// blocks). The bytes are mapped read-only, never copied, so a search costs no
// memory beyond the page cache.
//
// A mapped file that another program shortens while it is searched would
// raise SIGBUS; a process-wide handler (installed on first use, passing every
// other SIGBUS on to the handler before it) puts zero pages in place of the
// vanished ones, and the search reports the file as changed instead of
// crashing.
//
// Searching goes block by block (kContentBlockBytes) when the pattern's
// longest match is known, asking `cancelled` before every block, so that a
// search that was replaced stops within one block even inside a 2 GiB file.
// An expression of unbounded length is searched over the whole file in one go,
// after one cancellation check.
//
// Thread safety: every function may run on many threads at once; a
// MappedFile belongs to one thread at a time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/base/read_file.h"
#include "core/base/result.h"
#include "core/content/content_pattern.h"

namespace nv {

inline constexpr std::int64_t kMaxContentFileBytes = 2147483647;
inline constexpr std::size_t kContentBlockBytes = std::size_t{1} << 20;

// Asked before each block; true stops the search with IoError::cancelled().
// An empty function never cancels.
using ContentCancel = std::function<bool()>;

// Messages of the refusals (kind invalid_data), besides kNotRegularFile.
inline constexpr const char* kContentFileTooLarge = "file too large for a content search";
inline constexpr const char* kFileChanged = "file changed while it was read";

class MappedFile {
 public:
  // Maps the file at `path`. Errors: the open/stat error of the path
  // (not_found, permission_denied, ...), kNotRegularFile, kContentFileTooLarge.
  static Result<MappedFile> open(const std::string& path);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  MappedFile(void* data, std::size_t size) : data_(data), size_(size) {}
  void release();

  void* data_ = nullptr;  // null for an empty file
  std::size_t size_ = 0;
};

// Whether `pattern` matches anywhere in the mapped bytes. Errors:
// IoError::cancelled() when `cancelled` said so before a block; kFileChanged
// when the file was shortened during the search.
Result<bool> search_mapped_file(const MappedFile& file, const ContentPattern& pattern,
                                const ContentCancel& cancelled = {});

// Test seam: called with the path before MappedFile::open opens a file, on
// the thread that opens it; empty normally. Tests set it while no search runs
// and empty it again before the next.
void set_content_open_hook(std::function<void(const std::string&)> hook);

// MappedFile::open, then search_mapped_file.
Result<bool> file_contains(const std::string& path, const ContentPattern& pattern,
                           const ContentCancel& cancelled = {});

}  // namespace nv
