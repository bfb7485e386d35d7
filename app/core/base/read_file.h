#pragma once
// Reading a whole (small) file into memory, for the settings file and the
// side files of the index.

#include <cstdint>
#include <limits>
#include <string>

#include "core/base/result.h"

namespace nv {

// The bytes of the file at `path`, read to its end. Fails with the open or read
// error, or with invalid data "file too large" once more than `limit` bytes
// would be read (a regular file is judged by its size before anything is read,
// so a huge file costs nothing). Any thread.
Result<std::string> read_file(const std::string& path,
                              std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());

}  // namespace nv
