#pragma once
// Reading a file's bytes for a content search, safely.
//
// Only a regular file of at most kMaxContentFileBytes (by its real size, after
// following symbolic links) is read, opened as every file of the program is
// (RegularFile, read_file.h: devices and FIFOs are never opened, nothing
// blocks).
//
// A pattern whose longest match is known (every literal value) is searched
// while the file is read: pieces of kContentReadBytes are read into a buffer
// that each search thread keeps and reuses, each piece searched together with
// the last bytes of the one before (one match fewer bytes), so that a match
// across pieces is seen whole; the search stops at the first match. Per file
// that costs the stat, open and fstat of RegularFile and the reads: no
// mapping, which would take the process's address-space lock on every map,
// fault and unmap, so that threads reading small files would queue on it.
// `cancelled` is asked before every block of kContentBlockBytes, so that a
// search that was replaced stops within one block even inside a 2 GiB file.
// The file is read up to the size fstat() gave; bytes added later are not.
//
// An expression of unbounded length needs the whole file at once: its bytes
// are mapped read-only, never copied, so a search costs no memory beyond the
// page cache, and searched in one go after one cancellation check. A mapped
// file that another program shortens while it is searched would raise SIGBUS;
// a process-wide handler (installed on first use, passing every other SIGBUS
// on to the handler before it) puts zero pages in place of the vanished ones,
// and the search reports the file as changed instead of crashing.
//
// Thread safety: every function may run on many threads at once; a
// MappedFile belongs to one thread at a time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/read_file.h"
#include "core/base/result.h"
#include "core/content/content_pattern.h"

namespace nv {

inline constexpr std::int64_t kMaxContentFileBytes = 2147483647;
inline constexpr std::size_t kContentBlockBytes = std::size_t{1} << 20;
// One read of a streamed file: small enough that the piece is still in the
// core's cache when it is searched. Divides kContentBlockBytes.
inline constexpr std::size_t kContentReadBytes = std::size_t{128} << 10;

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
  // Maps a file opened and size-checked as above; `path` names it in errors.
  static Result<MappedFile> map(const RegularFile& file, const std::string& path);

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

// Reads the file at `path` once and tests every pattern on it: found[k] (the
// list is resized to the patterns) says whether patterns[k] matches. Asks
// `cancelled` once before the file is opened and then as described above.
// Errors: those of MappedFile::open (kContentFileTooLarge included), a read
// error, IoError::cancelled(), kFileChanged.
Result<void> find_in_file(const std::string& path, std::span<const ContentPattern> patterns,
                          std::vector<std::uint8_t>& found, const ContentCancel& cancelled = {});

// find_in_file with one pattern.
Result<bool> file_contains(const std::string& path, const ContentPattern& pattern,
                           const ContentCancel& cancelled = {});

}  // namespace nv
