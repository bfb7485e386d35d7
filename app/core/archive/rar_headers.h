#pragma once
// Members of RAR files from their block headers alone: RAR 4 (signature
// 52 61 72 21 1A 07 00) and RAR 5 (52 61 72 21 1A 07 01 00). Nothing is
// decompressed: every header is checked against its CRC-32, parsed field by
// field, and the packed data is skipped by seeking. RAR members are never
// extracted, so this is all the program reads of a RAR file.
//
// Callable from any thread; the caller owns the descriptor.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "core/archive/archive_member.h"

namespace nv {

// Walks the blocks of the RAR file open at `fd` (read from its current
// offset, which must be 0) and hands every member to `sink`. Success when the
// end-of-archive block was reached or the sink said stop. Errors: Unsupported
// for encrypted block headers (RAR 4) or an archive encryption header (RAR 5);
// TimedOut when `deadline` passed before a block or the sink said so; Io when
// reading the signature or a header's bytes or seeking fails; Message with
// "not a RAR file", "truncated", "bad header size", "header checksum",
// "short file header", "bad header", "bad number" or "bad data size".
std::expected<void, ArchiveError> list_rar_members(int fd, const Deadline& deadline, const MemberSink& sink);

// One RAR 5 variable-length number at `pos` of `bytes` (7 bits per byte, low
// group first, at most 10 bytes); `pos` moves past it. Errors: "bad header"
// when the bytes end first, "bad number" when a tenth byte asks for more.
std::expected<std::uint64_t, const char*> read_rar_vint(std::span<const unsigned char> bytes, std::size_t& pos);

// The name of a RAR 2.x/3.x Unicode name field: plain name, a zero byte, the
// encoded part. UTF-8, unpaired surrogates replaced; empty when the encoded
// part has fewer than 2 bytes or there is no zero byte.
std::string decode_rar_unicode_name(std::span<const unsigned char> field);

}  // namespace nv
