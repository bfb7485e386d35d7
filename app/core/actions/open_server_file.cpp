/*
 * Downloads one server file into a fresh private subfolder and returns the path of the copy. The
 * cheap checks come first: size, address, then credentials, before anything is created or
 * connected. Once the slot exists, each failing path removes its subfolder, so an error leaves no
 * partial copy for the caller to handle.
 */
#include "core/actions/open_server_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/actions/open_folder.h"
#include "core/base/fresh_file.h"
#include "core/base/translate.h"
#include "core/remote/server_credentials.h"
#include "core/remote/server_path.h"

namespace nv {

RemoteResult<std::string> open_server_file(std::string_view root_text, std::string_view server_path,
                                           std::uint64_t size, const RemoteOptions& options,
                                           const DownloadProgress& progress) {
  return open_server_file_into(private_open_folder(), root_text, server_path, size, options, progress,
                               connect_server);
}

RemoteResult<std::string> open_server_file_into(const std::string& base, std::string_view root_text,
                                                std::string_view server_path, std::uint64_t size,
                                                const RemoteOptions& options, const DownloadProgress& progress,
                                                const ServerConnector& connect) {
  // The index already knows it is too large: no connection for nothing.
  if (size > options.max_file_bytes) return fail(RemoteError::file_too_large(options.max_file_bytes));
  auto record = parse_server_path(root_text);
  if (!record) return fail(RemoteError::server_error(translate_format("not a server address", {})));
  auto secret = server_credentials(*record);
  if (!secret) return fail(secret.error());

  // "/pub/a.txt" gives "a.txt". A path ending in a slash gives an empty name, which
  // prepare_open_file_path() replaces.
  const size_t slash = server_path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? server_path : server_path.substr(slash + 1);
  auto slot = prepare_open_file_path(base, name);
  if (!slot) return fail(RemoteError::server_error(slot.error().message()));

  auto source = connect(*record, *secret, options);
  if (!source) {
    remove_open_subfolder(slot->folder);
    return fail(source.error());
  }
  const int fd = ::open(slot->file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    // Built before the connection is released and the subfolder removed, as both may change errno.
    const IoError e = IoError::from_errno(errno, slot->file);
    source->reset();
    remove_open_subfolder(slot->folder);
    return fail(RemoteError::server_error(e.message()));
  }
  // Holds fd by value and slot by reference, so both must outlast the download, and fd is closed
  // only after it returns.
  DownloadSink sink = [fd, &slot](std::span<const char> piece) -> Result<void> {
    return write_whole(fd, std::string_view(piece.data(), piece.size()), slot->file);
  };
  auto downloaded = (*source)->download_remote_file(server_path, sink, options.max_file_bytes, progress);
  // Some file systems report a failed write only at close, so its result counts as part of the
  // download. The errno is kept because the release of the connection follows.
  const int close_errno = ::close(fd) == 0 ? 0 : errno;
  source->reset();
  // The download's own error comes first; a close error is reported only when the transfer itself
  // succeeded.
  if (!downloaded) {
    remove_open_subfolder(slot->folder);
    return fail(downloaded.error());
  }
  if (close_errno != 0) {
    remove_open_subfolder(slot->folder);
    return fail(RemoteError::server_error(IoError::from_errno(close_errno, slot->file).message()));
  }
  return slot->file;
}

}  // namespace nv
