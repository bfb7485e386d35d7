#pragma once
// Copies one member of a compressed file into an open output file: the
// reading half of opening a member (the private folder and the output file
// are the caller's). Zip members stored or deflated are read through the
// central directory and zlib; other zip methods, 7z and tar through libarchive;
// a gz file's first member through zlib. RAR members are never extracted.
//
// The output never grows past the member's listed size (the size the listing
// showed: central directory, tar header, 7z header, gz ISIZE): a damaged or
// hostile file that decompresses to more fails instead of filling the disk.
// A listed size larger than the free space of the output's file system is
// refused (NoRoom) before a byte is written.
//
// Blocking; any thread; the caller owns both descriptors.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "core/archive/archive_kind.h"

namespace nv {

enum class ExtractErrorKind : std::uint8_t {
  RarNotSupported,  // members of RAR files are never extracted
  NotFound,         // no such member (folders never match), no kind, no components
  Encrypted,        // the member, or a 7z file's headers, need a password
  Message,          // a read, decompression or write error, with its text
  NoRoom,           // the member's listed size is more than the output's file system has free
};

struct ExtractError {
  ExtractErrorKind kind = ExtractErrorKind::Message;
  std::string text;             // Message only
  std::uint64_t needed = 0;     // NoRoom: the member's listed size
  std::uint64_t available = 0;  // NoRoom: the bytes free for us where the output lies

  static ExtractError of(ExtractErrorKind k) { return {k, {}, 0, 0}; }
  static ExtractError message(std::string t) { return {ExtractErrorKind::Message, std::move(t), 0, 0}; }
  static ExtractError no_room(std::uint64_t needed, std::uint64_t available) {
    return {ExtractErrorKind::NoRoom, {}, needed, available};
  }
  bool operator==(const ExtractError&) const = default;
};

// Writes the first member of the compressed file open at `archive_fd` (read
// from offset 0) whose path splits into exactly `components` to `out_fd`.
// Gz: any single component names the one member; more give NotFound.
std::expected<void, ExtractError> copy_archive_member(int archive_fd, ArchiveKind kind,
                                                      std::span<const std::string> components, int out_fd);

// Text of the error that a member larger than its listed size gives.
inline constexpr const char* kMemberTooLarge = "member larger than its listed size";

}  // namespace nv
