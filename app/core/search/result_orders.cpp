/*
 * Checks a stored byte before it becomes a sort key, and maps each key to its column label.
 */
#include "core/search/result_orders.h"

#include "core/base/translate.h"

namespace nv {

std::optional<SortKey> sort_key_from_byte(std::uint8_t value) {
  // The keys run from 0 to 4 without gaps, so one upper bound suffices: 5 gives nullopt.
  if (value > static_cast<std::uint8_t>(SortKey::date_modified)) return std::nullopt;
  return static_cast<SortKey>(value);
}

std::string_view sort_key_label(SortKey key) {
  switch (key) {
    case SortKey::name:
      return tr_key("Name");
    case SortKey::path:
      return tr_key("Path");
    case SortKey::size:
      return tr_key("Size");
    case SortKey::extension:
      return tr_key("Extension");
    case SortKey::date_modified:
      return tr_key("Date Modified");
  }
  return tr_key("Name");
}

}  // namespace nv
