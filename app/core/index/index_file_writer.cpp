/*
 * Gathers small writes in a buffer, passes large ones straight to the file and counts what it has
 * taken.
 */
#include "core/index/index_file_writer.h"

#include <cstring>

namespace nv {

ProgressWriter::ProgressWriter(FreshFile& file, IndexProgress* progress)
    : file_(file), progress_(progress), buffer_(std::make_unique_for_overwrite<char[]>(kBufferBytes)) {}

Result<void> ProgressWriter::write_all(std::string_view bytes) {
  if (progress_ != nullptr && progress_->stop.load()) return fail(IoError::cancelled());
  if (bytes.size() <= kBufferBytes - used_) {
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  } else {
    // The buffer goes out first to keep the bytes in order. With 6 bytes free, a piece of 10
    // flushes and then starts the empty buffer.
    if (auto f = flush(); !f) return f;
    if (bytes.size() < kBufferBytes) {
      std::memcpy(buffer_.get(), bytes.data(), bytes.size());
      used_ = bytes.size();
    } else if (auto w = file_.write_all(bytes); !w) {
      return w;
    }
  }
  // Reached only on success; the count includes bytes still buffered.
  accepted_ += bytes.size();
  if (progress_ != nullptr) progress_->done.store(accepted_);
  return {};
}

Result<void> ProgressWriter::flush() {
  if (used_ == 0) return {};
  auto w = file_.write_all(std::string_view(buffer_.get(), used_));
  // Cleared on failure too, so a failed block is not written twice.
  used_ = 0;
  return w;
}

}  // namespace nv
