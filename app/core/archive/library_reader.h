#pragma once
// libarchive set up the one way this program reads with it: 7z, tar, tar.gz
// and (for extracting members whose compression the program does not decode
// itself) zip, from an open descriptor through an 8 KiB buffer, names as UTF-8.
//
// libarchive converts member names to the character set of the calling
// thread's locale, and the program runs in the "C" locale, where every name
// beyond ASCII fails to convert. A LibraryReader therefore switches its
// thread's LC_CTYPE to C.UTF-8 for its lifetime (uselocale(), which touches no
// other thread) and names come through byte for byte.
//
// One thread creates, uses and destroys a LibraryReader; the caller owns the
// descriptor.

#include <locale.h>

#include <string>

#include "core/archive/archive_kind.h"

struct archive;
struct archive_entry;

namespace nv {

class LibraryReader {
 public:
  // A reader of `kind` (Zip, SevenZip, Tar or TarGz) over `fd` from offset 0.
  // Check ok() before use.
  LibraryReader(int fd, ArchiveKind kind);
  ~LibraryReader();
  LibraryReader(const LibraryReader&) = delete;
  LibraryReader& operator=(const LibraryReader&) = delete;

  bool ok() const { return opened_; }
  archive* handle() { return archive_; }

  // The library's text for the last error ("unknown error" when it has none).
  std::string error_text() const;
  // Whether the last failure came from a password the archive needs.
  bool needs_password() const;

  // The entry's path bytes as UTF-8, invalid sequences replaced.
  static std::string entry_path(archive_entry* entry);

 private:
  archive* archive_ = nullptr;
  locale_t previous_locale_ = nullptr;
  bool opened_ = false;
};

}  // namespace nv
