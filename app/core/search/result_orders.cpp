#include "core/search/result_orders.h"

namespace nv {

std::optional<SortKey> sort_key_from_byte(std::uint8_t value) {
  if (value > static_cast<std::uint8_t>(SortKey::date_modified)) return std::nullopt;
  return static_cast<SortKey>(value);
}

std::string_view sort_key_label(SortKey key) {
  switch (key) {
    case SortKey::name:
      return "Name";
    case SortKey::path:
      return "Path";
    case SortKey::size:
      return "Size";
    case SortKey::extension:
      return "Extension";
    case SortKey::date_modified:
      return "Date Modified";
  }
  return "Name";
}

}  // namespace nv
