/*
 * Writes one archive member to an open descriptor, choosing a decoder by archive kind and, for
 * zip, by the member's method. copy_archive_member() dispatches; copy_zip() and copy_gz() read raw
 * bytes through a FileReader and decode them here, while copy_with_library() lets a LibraryReader
 * do both. Each route first finds the member, then asks check_room() about its listed size, and
 * then sends the data through a CappedOutput that has this size as its limit. Errors travel back
 * as ExtractError values, and output already written when one occurs stays in the file.
 */
#include "core/archive/member_copy.h"

#include <archive.h>
#include <archive_entry.h>
#include <errno.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "core/archive/archive_member.h"
#include "core/archive/file_reader.h"
#include "core/archive/gz_header.h"
#include "core/archive/library_reader.h"
#include "core/archive/zip_directory.h"
#include "core/base/fresh_file.h"

namespace nv {

namespace {

using Copy = std::expected<void, ExtractError>;

constexpr std::size_t kChunk = 64 * 1024;

std::unexpected<ExtractError> message(std::string text) { return std::unexpected(ExtractError::message(std::move(text))); }
std::unexpected<ExtractError> of(ExtractErrorKind kind) { return std::unexpected(ExtractError::of(kind)); }

// NoRoom when `listed` bytes would not fit in what the output's file system
// has free for us. A file system that cannot tell is not refused: the writes
// then fail on their own when it is full.
Copy check_room(int out_fd, std::uint64_t listed) {
  struct statvfs fs {};
  if (::fstatvfs(out_fd, &fs) != 0) return {};
  const std::uint64_t unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
  const std::uint64_t blocks = fs.f_bavail;
  // The product is capped instead of wrapping: with 4096-byte units, 2^52 blocks or more would
  // overflow 64 bits and look like a nearly full disk. The test on `unit` comes first because the
  // division needs it nonzero.
  const std::uint64_t free_bytes =
      unit != 0 && blocks > std::numeric_limits<std::uint64_t>::max() / unit ? std::numeric_limits<std::uint64_t>::max()
                                                                              : blocks * unit;
  if (listed > free_bytes) return std::unexpected(ExtractError::no_room(listed, free_bytes));
  return {};
}

// The output file, refusing every byte past `limit`.
class CappedOutput {
 public:
  CappedOutput(int fd, std::uint64_t limit) : fd_(fd), limit_(limit) {}

  Copy write(const void* data, std::size_t n) {
    // written_ never exceeds limit_, so the subtraction cannot wrap. A chunk that would cross the
    // limit is refused whole: with a limit of 100 and 60 written, 40 bytes pass and 41 leave the
    // file as it is.
    if (n > limit_ - written_) return message(kMemberTooLarge);
    if (auto put = write_whole(fd_, std::string_view(static_cast<const char*>(data), n)); !put)
      return message(put.error().message());
    written_ += n;
    return {};
  }

  std::uint64_t written() const { return written_; }

 private:
  int fd_;
  std::uint64_t limit_;
  std::uint64_t written_ = 0;
};

// Inflates from `in` into `out` until the stream ends; `compressed` bounds the
// input for zip members (whose data is followed by other members), none for
// gz (whose first member ends itself). window_bits as for inflateInit2.
Copy inflate_into(FileReader& in, std::optional<std::uint64_t> compressed, int window_bits, CappedOutput& out,
                  std::uint32_t* crc) {
  z_stream z{};
  if (::inflateInit2(&z, window_bits) != Z_OK) return message("cannot start the decoder");
  std::vector<unsigned char> input(kChunk), output(kChunk);
  std::uint64_t left = compressed.value_or(std::numeric_limits<std::uint64_t>::max());
  Copy result;
  // Failures inside the loop leave by break, not return, so that inflateEnd() frees the decoder's
  // state.
  for (;;) {
    if (z.avail_in == 0) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, input.size()));
      auto got = in.read_some(input.data(), want);
      if (!got) {
        result = message(got.error().message());
        break;
      }
      if (*got == 0) {
        result = message("unexpected end of compressed data");
        break;
      }
      left -= *got;
      z.next_in = input.data();
      z.avail_in = static_cast<uInt>(*got);
    }
    z.next_out = output.data();
    z.avail_out = static_cast<uInt>(output.size());
    const int r = ::inflate(&z, Z_NO_FLUSH);
    // Z_BUF_ERROR is not fatal in zlib: it says that this call could make no progress.
    if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
      result = message(z.msg != nullptr ? z.msg : "bad compressed data");
      break;
    }
    const std::size_t made = output.size() - z.avail_out;
    // The checksum runs over the decoded bytes, which is what a zip entry records. gz passes no
    // `crc`, because with a gzip wrapper inflate() checks the trailer's CRC and length itself.
    if (crc != nullptr) *crc = static_cast<std::uint32_t>(::crc32(*crc, output.data(), static_cast<uInt>(made)));
    if (auto w = out.write(output.data(), made); !w) {
      result = w;
      break;
    }
    if (r == Z_STREAM_END) break;
    // No progress although input is waiting and the output buffer was empty: another round would
    // repeat this one for ever.
    if (r == Z_BUF_ERROR && z.avail_in != 0 && made == 0) {
      result = message("bad compressed data");
      break;
    }
  }
  ::inflateEnd(&z);
  return result;
}

// Copies `n` bytes unchanged and carries `crc` along from chunk to chunk. A stored member whose
// compressed size exceeds its listed size fails in CappedOutput.
Copy copy_stored(FileReader& in, std::uint64_t n, CappedOutput& out, std::uint32_t& crc) {
  std::vector<unsigned char> buf(kChunk);
  while (n > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, buf.size()));
    if (auto r = in.read_exact(buf.data(), want); !r) return message(r.error().message());
    crc = static_cast<std::uint32_t>(::crc32(crc, buf.data(), static_cast<uInt>(want)));
    if (auto w = out.write(buf.data(), want); !w) return w;
    n -= want;
  }
  return {};
}

// Data from libarchive's current entry, at most `limit` bytes.
Copy copy_library_data(LibraryReader& reader, std::uint64_t limit, int out_fd) {
  CappedOutput out(out_fd, limit);
  std::vector<char> buf(kChunk);
  for (;;) {
    const la_ssize_t n = ::archive_read_data(reader.handle(), buf.data(), buf.size());
    if (n == 0) return {};
    if (n < 0) {
      if (reader.needs_password()) return of(ExtractErrorKind::Encrypted);
      return message(reader.error_text());
    }
    if (auto w = out.write(buf.data(), static_cast<std::size_t>(n)); !w) return w;
  }
}

// A size that is unset or negative becomes 0; as a limit, that admits no data at all.
std::uint64_t listed_size(archive_entry* entry) {
  return ::archive_entry_size_is_set(entry) ? static_cast<std::uint64_t>(std::max<la_int64_t>(0, ::archive_entry_size(entry)))
                                            : 0;
}

// 7z and tar (and zip methods zlib does not cover): the first entry that is
// not a folder and that `matches` (entry, its UTF-8 path), through libarchive.
template <class Matches>
Copy copy_with_library(int fd, ArchiveKind kind, int out_fd, Matches&& matches) {
  LibraryReader reader(fd, kind);
  if (!reader.ok()) return message(reader.error_text());
  archive_entry* entry = nullptr;
  for (;;) {
    const int r = ::archive_read_next_header(reader.handle(), &entry);
    if (r == ARCHIVE_EOF) return of(ExtractErrorKind::NotFound);
    // ARCHIVE_WARN is negative but leaves a usable entry, so the walk fails for codes below it.
    if (r < ARCHIVE_WARN) {
      // The headers of a 7z file can themselves be encrypted, which fails here before a name is
      // known; other kinds report the library's text.
      if (reader.needs_password() && kind == ArchiveKind::SevenZip) return of(ExtractErrorKind::Encrypted);
      return message(reader.error_text());
    }
    if (::archive_entry_filetype(entry) == AE_IFDIR) continue;
    const std::string path = LibraryReader::entry_path(entry);
    if (!matches(entry, path)) continue;
    // Tested after the match, so that another encrypted member in the archive does not stop the
    // search.
    if (::archive_entry_is_encrypted(entry)) return of(ExtractErrorKind::Encrypted);
    if (auto room = check_room(out_fd, listed_size(entry)); !room) return room;
    return copy_library_data(reader, listed_size(entry), out_fd);
  }
}

Copy copy_zip(int fd, std::span<const std::string> components, int out_fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return message(IoError::from_errno(errno).message());
  std::optional<ZipEntry> found;
  std::string raw_name;
  auto read = read_zip_directory(fd, static_cast<std::uint64_t>(st.st_size), [&](const ZipEntry& e) {
    if (e.is_folder() || !member_path_matches(e.name, components)) return true;
    found = e;
    // The raw bytes lie in a buffer that read_zip_directory() reuses and frees, so the lambda
    // further down gets a copy that outlives the walk.
    raw_name.assign(e.raw_name);
    return false;
  });
  if (!read) return message(read.error().describe());
  if (!found) return of(ExtractErrorKind::NotFound);
  if (found->encrypted()) return of(ExtractErrorKind::Encrypted);

  if (found->method != 0 && found->method != 8) {
    // Rarer methods (bzip2, LZMA, zstd...): libarchive decodes them; its
    // entry is the one with the same stored name.
    return copy_with_library(fd, ArchiveKind::Zip, out_fd, [&](archive_entry* entry, const std::string& path) {
      const char* raw = ::archive_entry_pathname(entry);
      // The raw bytes are compared first, as libarchive may convert the name differently from
      // decode_name(); the decoded path is the second chance, and also serves when the raw
      // pathname is null.
      return (raw != nullptr && raw_name == raw) || path == found->name;
    });
  }
  if (auto room = check_room(out_fd, found->size); !room) return room;
  auto data_at = zip_data_offset(fd, *found);
  if (!data_at) return message(data_at.error().describe());
  FileReader in(fd);
  if (auto r = in.seek(*data_at); !r) return message(r.error().message());
  CappedOutput out(out_fd, found->size);
  std::uint32_t crc = 0;
  // Zip holds bare deflate data, and a negative window size tells zlib to expect no header or
  // trailer. The CRC is therefore computed here and compared below.
  Copy copied = found->method == 0 ? copy_stored(in, found->compressed_size, out, crc)
                                   : inflate_into(in, found->compressed_size, -MAX_WBITS, out, &crc);
  if (!copied) return copied;
  // The cap catches output that is too long; this catches output that is too short or altered.
  if (out.written() != found->size || crc != found->crc) return message("member damaged (checksum mismatch)");
  return {};
}

Copy copy_gz(int fd, std::span<const std::string> components, int out_fd) {
  if (components.size() != 1) return of(ExtractErrorKind::NotFound);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return message(IoError::from_errno(errno).message());
  auto header = read_gz_header(fd, static_cast<std::uint64_t>(st.st_size));
  if (!header) return message(header.error().describe());
  if (auto room = check_room(out_fd, header->isize); !room) return room;
  FileReader in(fd);
  // read_gz_header() has already taken the header apart, but inflate() parses it again and needs
  // the file from its first byte.
  if (auto r = in.seek(0); !r) return message(r.error().message());
  CappedOutput out(out_fd, header->isize);
  // 16 + MAX_WBITS: a gzip wrapper; inflate() ends with the first member.
  return inflate_into(in, std::nullopt, 16 + MAX_WBITS, out, nullptr);
}

}  // namespace

std::expected<void, ExtractError> copy_archive_member(int archive_fd, ArchiveKind kind,
                                                      std::span<const std::string> components, int out_fd) {
  switch (kind) {
    case ArchiveKind::Rar:
      return of(ExtractErrorKind::RarNotSupported);
    case ArchiveKind::None:
      return of(ExtractErrorKind::NotFound);
    case ArchiveKind::Zip:
      if (components.empty()) return of(ExtractErrorKind::NotFound);
      return copy_zip(archive_fd, components, out_fd);
    case ArchiveKind::Gz:
      return copy_gz(archive_fd, components, out_fd);
    case ArchiveKind::SevenZip:
    case ArchiveKind::Tar:
    case ArchiveKind::TarGz:
      if (components.empty()) return of(ExtractErrorKind::NotFound);
      return copy_with_library(archive_fd, kind, out_fd, [&](archive_entry*, const std::string& path) {
        return member_path_matches(path, components);
      });
  }
  // Reached by a value that has no case above, since each case returns.
  return of(ExtractErrorKind::NotFound);
}

}  // namespace nv
