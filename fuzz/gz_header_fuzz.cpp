// Fuzz target of the gzip header and trailer reader: any bytes give a header
// or an error, never a crash; the member path is valid UTF-8.

#include "core/archive/gz_header.h"
#include "core/base/unicode.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nv::fuzzing::FuzzFile file(data, size);
  auto header = nv::read_gz_header(file.fd(), size);
  if (header) {
    nv::fuzzing::check(!header->stored_name || header->stored_name->size() <= 2 * 4096);
    nv::fuzzing::check(nv::is_valid_utf8(nv::gz_member_path(*header, "input.gz")));
  }
  return 0;
}
