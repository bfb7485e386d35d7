/*
 * Copies one member of a compressed file into a new subfolder and gives the copy's path. The kind,
 * taken from the file's name, and the component list are checked before anything is created. Once
 * the subfolder exists, failures leave through give_up, which removes it. The two descriptors are
 * closed by hand, so a new early return must close whatever is open at that point.
 */
#include "core/actions/extract_member.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/actions/open_folder.h"
#include "core/archive/archive_kind.h"
#include "core/archive/archive_listing.h"
#include "core/base/paths.h"
#include "core/base/unicode.h"

namespace nv {

namespace {

// The last non-empty piece of `path` split at "/" and "\"; the whole text
// when there is none.
std::string_view last_piece(std::string_view path) {
  std::string_view last;
  std::size_t i = 0;
  // i may equal the size after a trailing separator; that last, empty piece is skipped.
  // "dir\x.zip/" yields "dir", then "x.zip", then nothing, so "x.zip" stays.
  while (i <= path.size()) {
    const std::size_t end = path.find_first_of("/\\", i);
    const std::size_t stop = end == std::string_view::npos ? path.size() : end;
    if (stop > i) last = path.substr(i, stop - i);
    if (end == std::string_view::npos) break;
    i = end + 1;
  }
  return last.empty() ? path : last;
}

}  // namespace

std::expected<std::string, ExtractError> extract_member_into(const std::string& base,
                                                             const std::string& archive_path,
                                                             std::span<const std::string> components) {
  const std::string slash_name = lossy_utf8(last_path_component(archive_path));
  const ArchiveKind kind = archive_kind_of(slash_name);
  if (kind == ArchiveKind::Rar) return std::unexpected(ExtractError::of(ExtractErrorKind::RarNotSupported));
  if (kind == ArchiveKind::None || components.empty())
    return std::unexpected(ExtractError::of(ExtractErrorKind::NotFound));

  auto slot = prepare_open_file_path(base, components.back());
  if (!slot) return std::unexpected(ExtractError::message(slot.error().message()));

  auto give_up = [&](ExtractError e) -> std::expected<std::string, ExtractError> {
    remove_open_subfolder(slot->folder);
    return std::unexpected(std::move(e));
  };
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the check on the open
  // descriptor below then refuses it.
  const int in = ::open(archive_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return give_up(ExtractError::message(IoError::from_errno(errno, archive_path).message()));
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return give_up(ExtractError::message(kNotRegularFile));
  }
  // The subfolder is new and ours alone: nothing can be in the way, and
  // O_EXCL|O_NOFOLLOW make sure nothing is written through.
  const int out = ::open(slot->file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (out < 0) {
    // close() may overwrite errno, so the reason is saved first.
    const int err = errno;
    ::close(in);
    return give_up(ExtractError::message(IoError::from_errno(err, slot->file).message()));
  }
  auto copied = copy_archive_member(in, kind, components, out);
  ::close(in);
  // A write error can surface as late as close(), so a copy counts as good only after it. An
  // earlier error from the copying itself is kept, being nearer the cause.
  if (::close(out) != 0 && copied) copied = std::unexpected(ExtractError::message(IoError::from_errno(errno).message()));
  if (!copied) return give_up(std::move(copied.error()));
  return slot->file;
}

std::expected<std::string, ExtractError> extract_member_to_open(const std::string& archive_path,
                                                                std::span<const std::string> components) {
  return extract_member_into(private_open_folder(), archive_path, components);
}

std::string archive_inner_path_label(std::string_view archive_path, std::span<const std::string> components) {
  const std::string text = lossy_utf8(archive_path);
  // last_piece returns a view into text, which therefore has to be a named local and not a
  // temporary.
  std::string label(last_piece(text));
  for (const std::string& c : components) label.append(" \u203A ").append(c);
  return label;
}

}  // namespace nv
