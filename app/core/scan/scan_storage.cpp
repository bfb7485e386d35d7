/*
 * Packs the index saves into closures that own copies of the path and key text but hold only the
 * raw progress pointer, so a non-null progress record must outlive the returned storage.
 */
#include "core/scan/scan_storage.h"

#include "core/base/translate.h"
#include "core/index/index_file.h"
#include "core/index/index_side_files.h"

namespace nv {

ScanStorage index_file_storage(std::string index_path, std::string key_text, IndexProgress* progress,
                               JournalStep journal) {
  ScanStorage s;
  s.save = [=](const IndexStore& store, std::span<const std::string> covered) -> Result<void> {
    // Each write runs only if the one before it succeeded, so a failed index write leaves the key
    // and sources files untouched by this call.
    if (auto r = save_index_file(store, index_path, progress); !r) return r;
    if (auto r = write_index_key(index_path, key_text); !r) return r;
    return write_sources_file(index_path, key_text, covered);
  };
  s.read_covered = [=] { return read_sources_file(index_path, key_text); };
  s.after_save = [=] {
    if (!journal) return;
    const Result<void> written = journal(index_path, key_text);
    if (!written && progress != nullptr)
      progress->save_error.set(
          translate_format("Could not save journal position: {e}", {{"e", written.error().message()}}));
  };
  return s;
}

}  // namespace nv
