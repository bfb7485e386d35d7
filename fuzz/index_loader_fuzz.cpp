// Fuzz target of the index file loader: any bytes either load into a store
// that every reader can walk, or give an error; never a crash, a hang or an
// allocation the bytes do not back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/index/index_file.h"
#include "core/index/index_store.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Reads everything a search or a walk would read of a loaded store.
void walk(const nv::IndexStore& s) {
  const std::uint64_t total = s.entry_total();
  std::uint64_t removed = 0;
  std::uint64_t linked = 0;
  for (nv::EntryId id = 0; id < total; ++id) {
    const nv::EntryRecord r = s.record(id);
    removed += r.removed;
    (void)s.name(id);
    (void)s.lower_name(id);
    check(r.parent == nv::kNoEntry || r.parent < id);
    for (nv::EntryId c = s.first_child(id); c != nv::kNoEntry; c = s.next_sibling(c)) {
      check(nv::EntryId{s.record(c).parent} == id);
      check(++linked <= total);
    }
  }
  check(removed == s.removed_count());
  check(s.sorted_until() <= total);
  for (nv::EntryId id : s.name_order()) check(id < s.sorted_until());
  for (nv::EntryId id : s.roots()) check(id < total);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto loaded = nv::load_index_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (loaded) {
    walk(*loaded);
    // Names added after a load go into the pools the file brought.
    loaded->insert_entry_next("added after the load", nv::kNoEntry, true, 0, 0);
  }
  return 0;
}
