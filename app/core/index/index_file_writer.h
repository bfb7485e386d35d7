#pragma once
// ProgressWriter: the buffered writer of index.bin. A 1 MiB buffer in front of
// the temporary file, the optional progress record of the job, and the count
// of bytes accepted, published as the record's `done` after every piece.
//
// A raised `stop` makes the next write fail with "cancelled". A pause is not
// waited out here: the writer runs under the index's read lock, and sleeping
// there would hold up every change of the index for as long as the pause lasts
// (and, with the writer-preferring lock, the window's reads behind them).
// Callers wait out a pause before they take the lock (save_job.h).
//
// One thread owns a writer.

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/base/result.h"
#include "core/base/fresh_file.h"
#include "core/index/job_state.h"

namespace nv {

class ProgressWriter {
 public:
  static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

  ProgressWriter(FreshFile& file, IndexProgress* progress);

  // Buffers or writes all of `bytes`; "cancelled" when stop is raised, the
  // write's error, or "failed to write whole buffer" when the file takes none.
  Result<void> write_all(std::string_view bytes);
  // Writes out what the buffer holds.
  Result<void> flush();

  std::uint64_t accepted() const { return accepted_; }

 private:
  FreshFile& file_;
  IndexProgress* progress_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::uint64_t accepted_ = 0;
};

}  // namespace nv
