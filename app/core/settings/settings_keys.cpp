/*
 * Finds rows of kSettingsKeys by scanning from the top, and turns the memory setting into bytes
 * using the range in its row.
 */
#include "core/settings/settings_keys.h"

#include <cstdlib>

namespace nv {

const SettingsKey* find_settings_key(std::string_view name) {
  for (const SettingsKey& k : kSettingsKeys)
    if (k.name == name) return &k;
  return nullptr;
}

const SettingsKey& settings_key_of_kind(KeyKind kind) {
  for (const SettingsKey& k : kSettingsKeys)
    if (k.kind == kind) return k;
  std::abort();
}

KeyRange index_memory_range() { return settings_key_of_kind(KeyKind::memory_mb).range; }

std::uint64_t effective_memory_limit(std::uint64_t index_memory_mb, std::uint64_t automatic) {
  if (index_memory_mb == 0) return automatic;
  // A setting of 100 is raised to 256, and the shift makes that 268435456 bytes.
  return index_memory_range().clamp(index_memory_mb) << 20;
}

}  // namespace nv
