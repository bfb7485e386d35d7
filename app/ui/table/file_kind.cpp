/*
 * Sorts a row into a kind by its folder flag and extension, and gives the kinds that have one a
 * band colour. The folder flag wins over the extension, so a folder whose name ends in ".zip"
 * stays a folder. Text is compared byte for byte, so extensions must arrive in lower case.
 */
#include "ui/table/file_kind.h"

namespace nv {
namespace {

constexpr std::string_view kPictures = "avif;bmp;gif;heic;ico;jpeg;jpg;png;svg;tif;tiff;webp";
constexpr std::string_view kAudio = "aac;aif;aiff;alac;ape;flac;m4a;mid;midi;mka;mp3;oga;ogg;opus;wav;wma";
constexpr std::string_view kVideo = "avi;flv;m4v;mkv;mov;mp4;mpeg;mpg;ogv;webm;wmv";
constexpr std::string_view kCompressed = "7z;bz2;cab;gz;iso;lz;lzma;rar;tar;tbz2;tgz;txz;xz;zip;zst";

// Whether `list` (items between ";") holds `ext` as a whole item.
bool listed(std::string_view list, std::string_view ext) {
  while (!list.empty()) {
    size_t end = list.find(';');
    // On the last item find() gives npos, and substr(0, npos) takes the whole rest: in "dll;sys",
    // "dll" and its separator are removed, then "sys" is compared.
    if (list.substr(0, end) == ext) return true;
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

FileKind file_kind(bool is_folder, std::string_view ext) {
  if (is_folder) return FileKind::folder;
  if (ext.empty()) return FileKind::other;
  if (listed("exe;msi;bat;cmd;com;scr", ext)) return FileKind::program;
  if (listed(kPictures, ext)) return FileKind::picture;
  if (listed(kAudio, ext)) return FileKind::audio;
  if (listed(kVideo, ext)) return FileKind::video;
  if (listed(kCompressed, ext)) return FileKind::compressed;
  if (listed("dll;sys", ext)) return FileKind::system_library;
  return FileKind::other;
}

std::optional<Rgb> file_kind_band(FileKind kind) {
  switch (kind) {
    case FileKind::program:
      return Rgb{58, 123, 213};
    case FileKind::picture:
      return Rgb{76, 175, 80};
    case FileKind::audio:
      return Rgb{233, 30, 99};
    case FileKind::video:
      return Rgb{156, 39, 176};
    case FileKind::compressed:
      return Rgb{121, 85, 72};
    case FileKind::system_library:
      return Rgb{120, 120, 120};
    // Listed without a default, so a compiler can warn when a new kind has no case.
    case FileKind::folder:
    case FileKind::other:
      break;
  }
  return std::nullopt;
}

}  // namespace nv
