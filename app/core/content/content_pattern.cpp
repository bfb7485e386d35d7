#include "core/content/content_pattern.h"

#include <algorithm>
#include <vector>

#include <re2/re2.h>

#include "core/base/unicode.h"

namespace nv {
namespace {

void append_chars(std::vector<char32_t>& out, std::string_view utf8) {
  for (size_t pos = 0; pos < utf8.size();) out.push_back(decode_utf8(utf8, pos));
}

// c, then every character of its full lower-case and upper-case mappings,
// sorted by code point without duplicates: "ß" gives {S, ß}.
std::vector<char32_t> case_variants(char32_t c) {
  std::vector<char32_t> out{c};
  std::string one;
  append_utf8(one, c);
  append_chars(out, to_lower(one));
  append_chars(out, to_upper(one));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Escaped byte sequences ("\xNN" each, so a byte is 4 characters) as one
// alternation that RE2 runs fast and right:
// - variants sharing a leading byte are written once as that byte and a group
//   of their rests ({\xc3\x89, \xc3\xa9} gives \xc3(?:[\x89\xa9])). RE2
//   (2022-06 at least) loses matches when it factors a common leading byte
//   above \x7f out of a Latin-1 alternation itself;
// - variants that differ only in their first byte become a byte class followed
//   by the common rest ({\x41, \x61} gives [\x41\x61], and {\x41\x00,
//   \x61\x00} gives [\x41\x61]\x00). A class of two letters is what RE2
//   recognises as a case-folded literal and searches for with memchr; the
//   plain alternation (?:\x41|\x61) runs about four times slower.
// The language is that of the plain alternation of the variants.
std::string alternation_of(std::vector<std::string> forms) {
  std::sort(forms.begin(), forms.end());
  forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
  std::vector<std::string> alternatives;
  std::vector<std::string> singles;  // alone with their leading byte
  for (size_t i = 0; i < forms.size();) {
    if (forms[i].empty()) {  // a variant that is a prefix of another one
      alternatives.emplace_back();
      ++i;
      continue;
    }
    std::string lead = forms[i].substr(0, 4);
    size_t j = i + 1;
    while (j < forms.size() && forms[j].starts_with(lead)) ++j;
    if (j == i + 1) {
      singles.push_back(forms[i]);
    } else {
      std::vector<std::string> rests;
      for (size_t k = i; k < j; ++k) rests.push_back(forms[k].substr(4));
      alternatives.push_back(lead + "(?:" + alternation_of(std::move(rests)) + ")");
    }
    i = j;
  }
  // Singles with the same rest differ in their first byte only.
  std::stable_sort(singles.begin(), singles.end(),
                   [](const std::string& a, const std::string& b) { return a.substr(4) < b.substr(4); });
  for (size_t i = 0; i < singles.size();) {
    size_t j = i + 1;
    while (j < singles.size() && singles[j].substr(4) == singles[i].substr(4)) ++j;
    if (j == i + 1) {
      alternatives.push_back(singles[i]);
    } else {
      std::string cls = "[";
      for (size_t k = i; k < j; ++k) cls += singles[k].substr(0, 4);
      alternatives.push_back(cls + "]" + singles[i].substr(4));
    }
    i = j;
  }
  std::string out;
  for (size_t k = 0; k < alternatives.size(); ++k) {
    if (k > 0) out += '|';
    out += alternatives[k];
  }
  return out;
}

std::optional<ContentPattern> compile(const std::string& text, const RE2::Options& options,
                                      std::uint64_t max_match_bytes) {
  auto re = std::make_shared<const RE2>(text, options);
  if (!re->ok()) return std::nullopt;
  return ContentPattern{std::move(re), max_match_bytes, nullptr};
}

// The raw bytes of an escaped form ("\x41\x00" gives "A\0").
std::string unescape_form(std::string_view escaped) {
  std::string out;
  for (std::size_t k = 0; k + 4 <= escaped.size(); k += 4)
    out += static_cast<char>(std::stoi(std::string(escaped.substr(k + 2, 2)), nullptr, 16));
  return out;
}

// The byte-class literal of a value, when it has one (content_literal.h).
std::shared_ptr<const ByteClassLiteral> literal_of(std::string_view value, ContentEncoding encoding,
                                                   bool case_sensitive) {
  std::vector<std::vector<std::string>> forms;
  for (size_t pos = 0; pos < value.size();) {
    char32_t c = decode_utf8(value, pos);
    std::vector<std::string>& raw = forms.emplace_back();
    for (char32_t v : case_sensitive ? std::vector<char32_t>{c} : case_variants(c))
      if (auto bytes = encode_char_for_content(v, encoding)) raw.push_back(unescape_form(*bytes));
  }
  auto literal = ByteClassLiteral::from_forms(forms);
  if (!literal) return nullptr;
  return std::make_shared<const ByteClassLiteral>(std::move(*literal));
}

}  // namespace

bool ContentPattern::found_in(std::string_view bytes) const {
  if (literal) return literal->found_in(bytes);
  return RE2::PartialMatch(re2::StringPiece(bytes.data(), bytes.size()), *re);
}

std::optional<std::string> literal_content_pattern(std::string_view value, ContentEncoding encoding,
                                                   bool case_sensitive, std::size_t* max_match_bytes) {
  std::string pattern;
  std::size_t longest = 0;
  for (size_t pos = 0; pos < value.size();) {
    char32_t c = decode_utf8(value, pos);
    std::vector<char32_t> variants = case_sensitive ? std::vector<char32_t>{c} : case_variants(c);
    std::vector<std::string> forms;
    std::size_t widest = 0;
    for (char32_t v : variants) {
      auto bytes = encode_char_for_content(v, encoding);
      if (!bytes) continue;  // this variant has no form here; the others may
      widest = std::max(widest, bytes->size() / 4);  // each byte is "\xNN"
      forms.push_back(std::move(*bytes));
    }
    if (forms.empty()) return std::nullopt;
    pattern += "(?:" + alternation_of(forms) + ")";
    longest += widest;
  }
  if (max_match_bytes) *max_match_bytes = longest;
  return pattern;
}

ContentValue build_content_value(std::string_view value, ContentEncoding encoding, bool case_sensitive, bool regex) {
  if (value.empty()) return {ContentValueKind::MatchAll, {}};
  RE2::Options options;
  options.set_log_errors(false);  // a half-typed expression is no error worth a log line
  bool utf8 = encoding == ContentEncoding::Default || encoding == ContentEncoding::Utf8;
  std::optional<ContentPattern> p;
  if (regex && utf8) {
    options.set_case_sensitive(case_sensitive);
    p = compile(std::string(value), options, /*max_match_bytes=*/0);
  } else {
    std::size_t longest = 0;
    auto text = literal_content_pattern(value, encoding, case_sensitive, &longest);
    if (!text) return {};
    // Latin-1 mode makes every "\xNN" one raw byte (UTF-8 mode would read \xe9
    // as U+00E9, two bytes). The variants carry the case, so matching is exact.
    options.set_encoding(RE2::Options::EncodingLatin1);
    p = compile(*text, options, longest);
    if (p) p->literal = literal_of(value, encoding, case_sensitive);
  }
  if (!p) return {};
  return {ContentValueKind::Pattern, std::move(*p)};
}

}  // namespace nv
