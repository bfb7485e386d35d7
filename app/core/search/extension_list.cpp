/*
 * Turns extension text into a list of lower-case extensions and looks up the built-in lists of
 * type words. The built-in lists use the same ";" separator that the parser splits at.
 */
#include "core/search/extension_list.h"

#include "core/base/unicode.h"
#include "core/search/value_text.h"

namespace nv {

std::vector<std::string> parse_extension_list(std::string_view text) {
  std::vector<std::string> out;
  size_t begin = 0;
  // Runs one step past the end so that the last piece, which has no ";" after it, is handled like
  // the others.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i != text.size() && text[i] != ';') continue;
    std::string_view piece = trim_white_space(text.substr(begin, i - begin));
    // Moved on before the empty check, so a skipped piece still advances the start.
    begin = i + 1;
    while (!piece.empty() && piece.front() == '.') piece.remove_prefix(1);
    if (piece.empty()) continue;
    out.push_back(to_lower(piece));
  }
  return out;
}

std::optional<std::string_view> type_word_extensions(std::string_view word) {
  struct TypeWord {
    std::string_view word;
    std::string_view extensions;
  };
  // The returned views point into string literals, so they stay valid after the call.
  static constexpr TypeWord kTypeWords[] = {
      {"audio", "aac;aif;aiff;alac;ape;flac;m4a;mid;midi;mka;mp3;oga;ogg;opus;wav;wma"},
      {"video", "avi;flv;m4v;mkv;mov;mp4;mpeg;mpg;ogv;webm;wmv"},
      {"pic", "avif;bmp;gif;heic;ico;jpeg;jpg;png;svg;tif;tiff;webp"},
      {"doc", "csv;doc;docx;epub;htm;html;md;odp;ods;odt;pdf;ppt;pptx;rtf;tex;txt;xls;xlsx;xml"},
      {"exe", "bat;cmd;com;exe;msi;ps1;sh"},
      {"zip", "7z;bz2;cab;gz;iso;lz;lzma;rar;tar;tbz2;tgz;txz;xz;zip;zst"},
  };
  for (const TypeWord& t : kTypeWords)
    if (t.word == word) return t.extensions;
  return std::nullopt;
}

}  // namespace nv
