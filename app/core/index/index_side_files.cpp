/*
 * Reads and writes the small files beside index.bin that record the key and the sources it was
 * built from. The writers assemble the whole content in memory and replace the old file through a
 * temporary. The sources file carries the length and time of index.bin, which the reader compares
 * with a new stat(), so index.bin must be in its final state before write_sources_file() runs.
 * saved_sources_changed() builds on that reader and takes its refusal as a change.
 */
#include "core/index/index_side_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/base/paths.h"
#include "core/base/unicode.h"
#include "core/index/index_file_bytes.h"
#include "core/index/index_file_paths.h"
#include "core/base/fresh_file.h"
#include "core/base/read_file.h"

namespace nv {

namespace {

constexpr std::uint64_t kMaxIndexKeyBytes = std::uint64_t{64} << 20;

// The whole of a file no larger than `limit`; none when it cannot be read or
// is larger.
std::optional<std::string> read_small_file(const std::string& path, std::uint64_t limit) {
  auto bytes = read_file(path, limit);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

}  // namespace

std::string index_key_path(const std::string& index_path) { return replace_extension(index_path, "key"); }
std::string index_sources_path(const std::string& index_path) { return replace_extension(index_path, "sources"); }

std::string read_index_key(const std::string& index_path) {
  // Keys name the sources and run to kilobytes; the bound only keeps a stray
  // huge file from being read whole.
  auto bytes = read_small_file(index_key_path(index_path), kMaxIndexKeyBytes);
  if (!bytes || !is_valid_utf8(*bytes)) return {};
  return std::move(*bytes);
}

Result<void> write_index_key(const std::string& index_path, std::string_view key_text) {
  return replace_through_temp(replace_extension(index_path, "key.pending"), index_key_path(index_path), key_text);
}

Result<IndexFileIdentity> index_file_identity(const std::string& index_path) {
  struct stat st {};
  if (::stat(index_path.c_str(), &st) != 0) return fail(IoError::from_errno(errno, index_path));
  IndexFileIdentity id;
  id.length = static_cast<std::uint64_t>(st.st_size);
  id.mtime_seconds = st.st_mtim.tv_sec;
  id.mtime_nanos = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
  // A negative time cast to unsigned would turn into a huge number, so mtime_ns stays 0 and only
  // mtime_seconds carries the sign. 5 s and 7 ns give 5,000,000,007.
  if (st.st_mtim.tv_sec >= 0)
    id.mtime_ns = static_cast<unsigned __int128>(st.st_mtim.tv_sec) * 1000000000u +
                  static_cast<unsigned __int128>(st.st_mtim.tv_nsec);
  return id;
}

std::optional<std::string> read_prefixed_string(ByteCursor& cursor) {
  if (cursor.rest.size() < 4) return std::nullopt;
  const std::uint32_t len = get_le<std::uint32_t>(cursor.rest.data());
  // Subtracting is sound because at least 4 bytes are known to remain, and unlike 4 + len it
  // cannot overflow. With 10 bytes left, a length of 6 passes and 7 is refused.
  if (cursor.rest.size() - 4 < len) return std::nullopt;
  const std::string_view text = cursor.rest.substr(4, len);
  if (!is_valid_utf8(text)) return std::nullopt;
  // The cursor moves only here, after every check, which is what leaves it unchanged on failure.
  cursor.rest.remove_prefix(4 + std::size_t{len});
  return std::string(text);
}

std::optional<std::vector<std::string>> read_sources_file(const std::string& index_path,
                                                          std::string_view key_text) {
  // The magic is checked before the rest is read.
  auto bytes = read_file(index_sources_path(index_path), kMaxSourcesFileBytes, kSourcesMagic);
  // The fixed head is 28 bytes: magic at 0, length of index.bin at 4, its time in 16 bytes at 12.
  // The size must be checked before those offsets are read.
  if (!bytes || bytes->size() < 28) return std::nullopt;
  auto identity = index_file_identity(index_path);
  if (!identity) return std::nullopt;
  const char* p = bytes->data();
  if (get_le<std::uint64_t>(p + 4) != identity->length || get_le128(p + 12) != identity->mtime_ns)
    return std::nullopt;
  ByteCursor cursor{std::string_view(*bytes).substr(28)};
  auto key = read_prefixed_string(cursor);
  if (!key || *key != key_text) return std::nullopt;
  if (cursor.rest.size() < 4) return std::nullopt;
  const std::uint32_t count = get_le<std::uint32_t>(cursor.rest.data());
  cursor.rest.remove_prefix(4);
  // Nothing is reserved from the count: a count larger than the data ends in the loop, when
  // read_prefixed_string() runs out of bytes.
  if (count > kMaxSourcesRoots) return std::nullopt;
  std::vector<std::string> roots;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto root = read_prefixed_string(cursor);
    if (!root) return std::nullopt;
    roots.push_back(std::move(*root));
  }
  if (!cursor.rest.empty()) return std::nullopt;
  return roots;
}

// The fields must follow the order and widths that read_sources_file() expects: head, key, root
// count, roots, with each text behind a 4-byte length.
Result<void> write_sources_file(const std::string& index_path, std::string_view key_text,
                                std::span<const std::string> roots) {
  auto identity = index_file_identity(index_path);
  if (!identity) return fail(identity.error());
  std::string bytes(kSourcesMagic);
  append_le<std::uint64_t>(bytes, identity->length);
  char time[16];
  put_le128(time, identity->mtime_ns);
  bytes.append(time, 16);
  append_le<std::uint32_t>(bytes, static_cast<std::uint32_t>(key_text.size()));
  bytes.append(key_text);
  append_le<std::uint32_t>(bytes, static_cast<std::uint32_t>(roots.size()));
  for (const std::string& root : roots) {
    append_le<std::uint32_t>(bytes, static_cast<std::uint32_t>(root.size()));
    bytes.append(root);
  }
  return replace_through_temp(replace_extension(index_path, "sources.pending"), index_sources_path(index_path),
                              bytes);
}

bool saved_sources_changed(const std::string& index_path, std::string_view key_text,
                           std::span<const std::string> wanted) {
  struct stat st {};
  // stat() is needed because read_sources_file() gives none both for a missing file and for a
  // damaged one. Any stat() failure counts as missing.
  if (::stat(index_sources_path(index_path).c_str(), &st) != 0) return false;
  auto roots = read_sources_file(index_path, key_text);
  if (!roots) return true;
  // Comes after the read, so a damaged or foreign file is reported even when nothing is wanted.
  if (wanted.empty()) return false;
  std::vector<std::string> recorded;
  recorded.reserve(roots->size());
  for (const std::string& r : *roots) recorded.push_back(trim_folder_text(r));
  // The test runs one way: each wanted source must be recorded, while recorded ones that are no
  // longer wanted do not matter. With /a and /b recorded, wanting /a/ gives false and wanting /c
  // gives true.
  for (const std::string& w : wanted) {
    const std::string want = trim_folder_text(w);
    bool found = false;
    for (const std::string& r : recorded) {
      if (r == want) {
        found = true;
        break;
      }
    }
    if (!found) return true;
  }
  return false;
}

}  // namespace nv
