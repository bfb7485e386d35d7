// Fuzz target of the RAR block walk: any bytes end in members and an outcome,
// never a crash, a hang or an allocation the bytes do not back. Every member
// name must be valid UTF-8.

#include "core/archive/rar_headers.h"
#include "core/base/unicode.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nv::fuzzing::FuzzFile file(data, size);
  std::size_t members = 0;
  auto sink = [&](std::string_view path, bool, std::uint64_t, std::int64_t) {
    nv::fuzzing::check(nv::is_valid_utf8(path));
    return ++members < 10000 ? nv::MemberSinkAnswer::go_on : nv::MemberSinkAnswer::stop;
  };
  (void)nv::list_rar_members(file.fd(), nv::Deadline{}, sink);
  // The name decoder on its own, over the same bytes as a name field.
  nv::fuzzing::check(nv::is_valid_utf8(nv::decode_rar_unicode_name({data, size})));
  return 0;
}
