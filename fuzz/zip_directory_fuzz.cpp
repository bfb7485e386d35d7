// Fuzz target of the zip central-directory reader: any bytes give entries and
// an outcome, never a crash or a hang; names are valid UTF-8 and each entry's
// local header is looked up as an extraction would.

#include "core/archive/zip_directory.h"
#include "core/base/unicode.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nv::fuzzing::FuzzFile file(data, size);
  std::size_t entries = 0;
  (void)nv::read_zip_directory(file.fd(), size, [&](const nv::ZipEntry& e) {
    nv::fuzzing::check(nv::is_valid_utf8(e.name));
    (void)nv::zip_data_offset(file.fd(), e);
    return ++entries < 10000;
  });
  return 0;
}
