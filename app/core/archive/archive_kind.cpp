/*
 * Tells an archive's kind from the ending of its name alone, ignoring ASCII case.
 */
#include "core/archive/archive_kind.h"

#include "core/base/text.h"

namespace nv {

ArchiveKind archive_kind_of(std::string_view name) {
  const size_t n = name.size();
  // Tested before ".gz", which would also match. A bare ".tar.gz" has only 7 characters, so it
  // falls through to Gz.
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
