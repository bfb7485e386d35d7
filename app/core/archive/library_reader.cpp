/*
 * Sets up a libarchive reader for one kind of file and hands out its texts as UTF-8 strings. The
 * constructor switches the calling thread's locale and the destructor puts it back, so a reader
 * must be destroyed on the thread that made it, and several on one thread in reverse order.
 */
#include "core/archive/library_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include "core/base/unicode.h"

namespace nv {

namespace {

// Made once and kept for the life of the process (every reader's thread may
// be using it); (locale_t)0 when the system lacks C.UTF-8.
locale_t utf8_ctype() {
  static const locale_t loc = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return loc;
}

}  // namespace

LibraryReader::LibraryReader(int fd, ArchiveKind kind) {
  // libarchive converts stored names to the thread's character set; under a plain C locale, names
  // outside ASCII may fail to convert.
  if (locale_t loc = utf8_ctype()) previous_locale_ = ::uselocale(loc);
  archive_ = ::archive_read_new();
  if (archive_ == nullptr) return;
  switch (kind) {
    case ArchiveKind::Zip:
      ::archive_read_support_format_zip_seekable(archive_);
      break;
    case ArchiveKind::SevenZip:
      ::archive_read_support_format_7zip(archive_);
      break;
    case ArchiveKind::TarGz:
      ::archive_read_support_filter_gzip(archive_);
      [[fallthrough]];
    case ArchiveKind::Tar:
      ::archive_read_support_format_tar(archive_);
      break;
    default:
      return;
  }
  opened_ = ::archive_read_open_fd(archive_, fd, 8192) == ARCHIVE_OK;
}

LibraryReader::~LibraryReader() {
  if (archive_ != nullptr) ::archive_read_free(archive_);
  if (previous_locale_ != nullptr) ::uselocale(previous_locale_);
}

std::string LibraryReader::error_text() const {
  const char* text = archive_ != nullptr ? ::archive_error_string(archive_) : nullptr;
  return text != nullptr ? lossy_utf8(text) : std::string("unknown error");
}

bool LibraryReader::needs_password() const {
  // The library answers with negative values when it cannot tell, so the test is for exactly 1.
  return archive_ != nullptr && ::archive_read_has_encrypted_entries(archive_) == 1;
}

std::string LibraryReader::entry_path(archive_entry* entry) {
  const char* path = ::archive_entry_pathname(entry);
  // An empty path has no names, so add_archive_member() adds nothing for it.
  return path != nullptr ? lossy_utf8(path) : std::string();
}

}  // namespace nv
