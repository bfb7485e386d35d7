/*
 * Turns tab-separated catalog text into a hash map from (context, source) to translation and
 * answers lookups in it. parse_into does the work for both entry points: parse_catalog hands its
 * error text to the caller, while arabic_catalog parses the embedded text once and aborts on an
 * error. Keys and translations are views cut out of the input, so that text has to outlive the
 * map.
 */
#include "ui/i18n/catalog.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

#include <fmt/format.h>

namespace nv {

size_t CatalogKeyHash::operator()(const CatalogKey& k) const noexcept {
  size_t h = std::hash<std::string_view>{}(k.source);
  // The multiplier keeps the two hashes from cancelling: with a bare xor, a context equal to its
  // source would hash to 0.
  if (!k.context.empty()) h ^= std::hash<std::string_view>{}(k.context) * 0x9e3779b97f4a7c15ull;
  return h;
}

const std::string_view* TranslationCatalog::find(std::string_view context,
                                                 std::string_view source) const {
  auto it = entries.find(CatalogKey{context, source});
  return it == entries.end() ? nullptr : &it->second;
}

namespace {

// Fills `catalog`; returns the error text, or nothing. (Filling in place keeps
// the map out of std::expected's move, which GCC 12 misreads in Release builds.)
std::optional<std::string> parse_into(std::string_view text, TranslationCatalog& catalog) {
  size_t line_number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    bool had_lf = end != std::string_view::npos;
    if (!had_lf) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = had_lf ? end + 1 : end;
    ++line_number;
    if (had_lf && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;

    size_t tab1 = line.find('\t');
    size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    // A line without tabs leaves both positions npos and fails here; a third tab fails too. For
    // TAB Component TAB X, tab1 is 0 and tab2 is 10, so the context is empty and the source is the
    // 9 bytes between.
    bool three = tab2 != std::string_view::npos && line.find('\t', tab2 + 1) == std::string_view::npos;
    std::string_view source, translation;
    if (three) {
      source = line.substr(tab1 + 1, tab2 - tab1 - 1);
      translation = line.substr(tab2 + 1);
    }
    if (!three || source.empty() || translation.empty()) {
      return fmt::format("catalog line {} must have three columns and nonempty text", line_number);
    }
    CatalogKey key{line.substr(0, tab1), source};
    // For a repeated key emplace keeps the earlier row and reports false.
    if (!catalog.entries.emplace(key, translation).second) {
      return fmt::format("duplicate source/context at line {}", line_number);
    }
  }
  return std::nullopt;
}

}  // namespace

std::expected<TranslationCatalog, std::string> parse_catalog(std::string_view text) {
  TranslationCatalog catalog;
  if (auto error = parse_into(text, catalog)) return std::unexpected(std::move(*error));
  return catalog;
}

const TranslationCatalog& arabic_catalog() {
  static const TranslationCatalog* catalog = [] {
    auto* parsed = new TranslationCatalog();  // lives as long as the process
    if (auto error = parse_into(embedded_arabic_catalog_text(), *parsed)) {
      std::fprintf(stderr, "invalid embedded Arabic catalog: %s\n", error->c_str());
      std::abort();
    }
    return parsed;
  }();
  return *catalog;
}

}  // namespace nv
