#include "core/query/query_functions.h"

#include <array>
#include <utility>

#include "core/base/unicode.h"
#include "core/query/function_terms.h"
#include "core/query/query_text_term.h"
#include "core/base/text.h"

namespace nv {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kTypeWords{{
    {"audio", "aac;aif;aiff;alac;ape;flac;m4a;mid;midi;mka;mp3;oga;ogg;opus;wav;wma"},
    {"video", "avi;flv;m4v;mkv;mov;mp4;mpeg;mpg;ogv;webm;wmv"},
    {"pic", "avif;bmp;gif;heic;ico;jpeg;jpg;png;svg;tif;tiff;webp"},
    {"doc", "csv;doc;docx;epub;htm;html;md;odp;ods;odt;pdf;ppt;pptx;rtf;tex;txt;xls;xlsx;xml"},
    {"exe", "bat;cmd;com;exe;msi;ps1;sh"},
    {"zip", "7z;bz2;cab;gz;iso;lz;lzma;rar;tar;tbz2;tgz;txz;xz;zip;zst"},
}};

QueryNode type_word_term(std::string_view extensions, std::string_view value, const TermFlags& flags) {
  QueryNode set = ExtensionSetTerm{node_flags_from(flags), parse_extension_list(extensions)};
  if (value.empty()) return set;
  std::vector<QueryNode> both;
  both.push_back(std::move(set));
  both.push_back(build_text_term(value, flags));
  return make_and(std::move(both));
}

}  // namespace

std::optional<std::string_view> type_word_extensions(std::string_view key) {
  for (const auto& [word, list] : kTypeWords)
    if (word == key) return list;
  return std::nullopt;
}

std::vector<std::string> parse_extension_list(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = trim_white_space(text.substr(start, end - start));
    while (!piece.empty() && piece.front() == '.') piece.remove_prefix(1);
    if (!piece.empty()) out.push_back(to_lower(piece));
    start = end + 1;
  }
  return out;
}

std::optional<QueryNode> parse_term(std::string_view text, const TermFlags& flags) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string key = to_ascii_lower(text.substr(0, colon));
  std::string_view value = text.substr(colon + 1);

  if (auto list = type_word_extensions(key)) return type_word_term(*list, value, flags);
  if (key == "ext") return QueryNode(ExtensionSetTerm{node_flags_from(flags), parse_extension_list(value)});
  return parse_value_function(key, value, flags);
}

}  // namespace nv
