// Fuzz target of the change tracking's side files: any bytes given to the
// reader of index.checks or of index.journal either give a history or cursors
// that write back to the same value, or are refused; never a crash, a hang or
// an allocation the bytes do not back. The first byte picks the reader.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/live/check_history.h"
#include "core/live/journal_file.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The index the seed files of fuzz/corpus/side_files were written for.
constexpr std::string_view kKey = "v2|true|0:|1:/data";
const nv::IndexFileIdentity kIdentity{11, 0, 1'700'000'000, 5};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    if (auto history = nv::parse_check_history(bytes, kKey)) {
      for (const auto& [source, times] : *history) check(!source.empty());
      check(nv::parse_check_history(nv::format_check_history(*history, kKey), kKey) == history);
    }
  } else {
    if (auto cursors = nv::decode_journal_sidecar(bytes, kIdentity, kKey)) {
      check(cursors->size() <= 256);
      for (const auto& [volume, cursor] : *cursors) check(nv::volume_root_name(volume) == volume && cursor.position >= 0);
      auto again = nv::encode_journal_sidecar(*cursors, kIdentity, kKey);
      check(again.has_value() && nv::decode_journal_sidecar(*again, kIdentity, kKey) == cursors);
    }
  }
  return 0;
}
