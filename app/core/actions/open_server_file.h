#pragma once
// Opening a file that lies on a server: it is downloaded into a fresh
// subfolder of the private folder (open_folder.h), and that copy is what gets
// opened, previewed or dragged. The copy is never written back; the private
// folder drops it after a day.
//
// Blocking; runs on the worker thread of the action that asked, with its own
// connection; any number may run at once (each has its own subfolder).

#include <cstdint>
#include <string>
#include <string_view>

#include "core/remote/connect_server.h"
#include "core/remote/remote_source.h"

namespace nv {

// Downloads the file at `server_path` (absolute, on the server named by the
// index root text `root_text`) and gives the copy's local path. In order:
// FileTooLarge when the indexed `size` is above max_file_bytes (no connection,
// nothing created); ServerError "not a server address"; the secret's error;
// ServerError when the subfolder cannot be made; then the connection's, the
// file's (ServerError) or the download's error, after which the subfolder is
// removed with the partial file. The copy is named after the last part of the
// path ("file" when that is empty). `progress` gets the bytes received.
RemoteResult<std::string> open_server_file(std::string_view root_text, std::string_view server_path,
                                           std::uint64_t size, const RemoteOptions& options,
                                           const DownloadProgress& progress);

// The same into the private folder `base`, over `connect` (tests).
RemoteResult<std::string> open_server_file_into(const std::string& base, std::string_view root_text,
                                                std::string_view server_path, std::uint64_t size,
                                                const RemoteOptions& options, const DownloadProgress& progress,
                                                const ServerConnector& connect);

}  // namespace nv
