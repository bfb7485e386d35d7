#pragma once
// The translation catalog: English source texts (the keys, exactly as the code
// writes them) mapped to their Arabic translations.
//
// The Arabic catalog is a UTF-8 text built into the program. It is parsed once,
// on the first lookup in a right-to-left interface, and then only read; every
// key and translation is a view into that text, which lives as long as the
// process, so nothing is copied. An English run never parses it.
//
// Line format: context TAB source TAB translation LF. A CR right before the LF is
// dropped; empty lines and lines whose first byte is "#" are skipped (no
// trimming: " #x" is an entry line). The context may be empty; source and
// translation may not; (context, source) is unique. Lines count from 1, every
// line included.

#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/base/translate.h"

namespace nv {

struct CatalogKey {
  std::string_view context;
  std::string_view source;
  bool operator==(const CatalogKey&) const = default;
};

struct CatalogKeyHash {
  size_t operator()(const CatalogKey& k) const noexcept;
};

// A parsed catalog. Its views point into the text it was parsed from.
struct TranslationCatalog {
  std::unordered_map<CatalogKey, std::string_view, CatalogKeyHash> entries;

  // The translation of (context, source), or nullptr when there is none.
  const std::string_view* find(std::string_view context, std::string_view source) const;
  size_t size() const { return entries.size(); }
};

// Parses catalog text. Errors: "catalog line {n} must have three columns and
// nonempty text", "duplicate source/context at line {n}". The result refers to
// `text`, which must outlive it.
std::expected<TranslationCatalog, std::string> parse_catalog(std::string_view text);

// The built-in Arabic catalog text.
std::string_view embedded_arabic_catalog_text();

// The built-in Arabic catalog, parsed on first use (thread-safe). A parse error is
// a programming error: the process stops with "invalid embedded Arabic catalog"
// and the error.
const TranslationCatalog& arabic_catalog();

// Keys of rows that no other text of the program names: the column header of the
// open-source licences table, and the maker's lines for the About window.
inline constexpr std::string_view kLicenceComponentHeader = tr_key("Component");
inline constexpr std::string_view kMakerLine = tr_key("Made by Nelvo · www.nelvo.example");
inline constexpr std::string_view kCopyrightNotice = tr_key("Copyright © 2025 Nelvo. All rights reserved.");
inline constexpr std::string_view kWarrantyNotice =
    tr_key("This program is provided as is, without warranty of any kind.");
inline constexpr std::string_view kMakerWebAddress = tr_key("www.nelvo.example");

}  // namespace nv
