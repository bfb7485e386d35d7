#include "core/archive/archive_kind.h"

namespace nv {

namespace {

bool ends_with_ascii_ci(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  std::string_view tail = name.substr(name.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

}  // namespace

ArchiveKind archive_kind_of(std::string_view name) {
  const size_t n = name.size();
  if (n > 7 && ends_with_ascii_ci(name, ".tar.gz")) return ArchiveKind::TarGz;
  if (n >= 5 && ends_with_ascii_ci(name, ".zip")) return ArchiveKind::Zip;
  if (n >= 5 && ends_with_ascii_ci(name, ".tgz")) return ArchiveKind::TarGz;
  if (n >= 4 && ends_with_ascii_ci(name, ".7z")) return ArchiveKind::SevenZip;
  if (n >= 5 && ends_with_ascii_ci(name, ".tar")) return ArchiveKind::Tar;
  if (n >= 4 && ends_with_ascii_ci(name, ".gz")) return ArchiveKind::Gz;
  if (n >= 5 && ends_with_ascii_ci(name, ".rar")) return ArchiveKind::Rar;
  return ArchiveKind::None;
}

}  // namespace nv
