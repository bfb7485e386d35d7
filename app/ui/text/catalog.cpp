/*
 * Turns tab-separated text, one context, source and translation per line, into a hash map and
 * looks translations up in it. Parsing stops at the first bad line with an error that names it.
 * The stored translations are views into the parsed text, so that text has to outlive the catalog.
 */
#include "ui/text/catalog.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <fmt/format.h>

namespace nv {

size_t CatalogKeyHash::operator()(const CatalogKey& k) const noexcept {
  size_t h = std::hash<std::string_view>{}(k.source);
  // Multiplying the context's hash first keeps a context equal to its source from cancelling to
  // zero in the XOR.
  if (!k.context.empty()) h ^= std::hash<std::string_view>{}(k.context) * 0x9e3779b97f4a7c15ull;
  return h;
}

const std::string_view* TranslationCatalog::find(std::string_view context,
                                                 std::string_view source) const {
  auto it = entries.find(CatalogKey{context, source});
  return it == entries.end() ? nullptr : &it->second;
}

std::expected<TranslationCatalog, std::string> parse_catalog(std::string_view text) {
  TranslationCatalog catalog;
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
    // Without a first tab the second search is skipped, since npos + 1 would wrap to 0.
    size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    bool three = tab2 != std::string_view::npos && line.find('\t', tab2 + 1) == std::string_view::npos;
    std::string_view source, translation;
    if (three) {
      source = line.substr(tab1 + 1, tab2 - tab1 - 1);
      translation = line.substr(tab2 + 1);
    }
    if (!three || source.empty() || translation.empty()) {
      return std::unexpected(
          fmt::format("catalog line {} must have three columns and nonempty text", line_number));
    }
    CatalogKey key{line.substr(0, tab1), source};
    // emplace reports false for a key already present, so a repeated line is an error instead of
    // an override.
    if (!catalog.entries.emplace(key, translation).second) {
      return std::unexpected(fmt::format("duplicate source/context at line {}", line_number));
    }
  }
  return catalog;
}

const TranslationCatalog& arabic_catalog() {
  // Parsed once, on the first call; later calls return the same object.
  static const TranslationCatalog catalog = [] {
    auto parsed = parse_catalog(embedded_arabic_catalog_text());
    if (!parsed) {
      std::fprintf(stderr, "invalid embedded Arabic catalog: %s\n", parsed.error().c_str());
      std::abort();
    }
    return std::move(*parsed);
  }();
  return catalog;
}

}  // namespace nv
