#pragma once
// Kinds of compressed files, told apart by the file name's suffix alone.
//
// Pure; callable from any thread.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nv {

// One byte, as stored and passed around.
enum class ArchiveKind : std::uint8_t {
  Zip = 0,
  SevenZip = 1,
  Tar = 2,
  TarGz = 3,  // .tar.gz or .tgz
  Gz = 4,
  Rar = 5,
  None = 255,
};

// The kind named by the suffix of a file name, letters compared without regard
// to ASCII case. A suffix counts only when the name is longer than it, so
// ".zip" alone is None; ".tar.gz" wins over ".gz" for names longer than 7 bytes.
ArchiveKind archive_kind_of(std::string_view name);

// The most names a member path may have. The index tells that an entry lies
// inside a compressed file by walking up at most this many entries to it, so
// a listing leaves deeper members out: they would be taken for local files.
inline constexpr std::size_t kMaxMemberDepth = 4096;

}  // namespace nv
