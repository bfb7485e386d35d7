#pragma once
// One open server connection (RemoteSource) and what goes in and out of it.
//
// Every piece of work on a server (listing it into the index, the change
// check, opening a server file, the server form's test) holds its own
// RemoteSource, opened by connect_server() (connect_server.h). A source has
// exactly two operations: list one folder, download one file. Dropping it
// closes the connection. There are three implementations: FTP, FTPS
// (ftp_source.h) and SFTP (sftp_source.h); tests add fakes.
//
// Threads: a RemoteSource is used by one thread at a time; its operations
// take the connection exclusively and block the caller, each bounded by the
// time limit of the options it was opened with. Parallel work on one server
// uses one source per worker. Nothing is shared between sources.

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/missing_time.h"
#include "core/base/result.h"
#include "core/remote/listing_limits.h"
#include "core/remote/remote_error.h"

struct sockaddr;

namespace nv {

// What a caller hands to connect_server(): plain values, and the memory
// account a server listing shares among its connections (listing.memory).
struct RemoteOptions {
  // Connections one server listing may hold at once (0 counts as 1).
  std::uint64_t max_connections = 4;
  // The largest download in bytes; one more byte fails with FileTooLarge.
  std::uint64_t max_file_bytes = 268435456;  // 256 MiB
  // T: the longest wait for the name lookup, each TCP connect, each
  // handshake, sign-in and request step (the protocols derive the rest).
  std::chrono::nanoseconds timeout = std::chrono::seconds(30);
  // What one folder listing may hold (listing_limits.h).
  ListingLimits listing;
};

// The options of the scan, the change check and opening a server file.
inline RemoteOptions indexing_remote_options() { return {}; }
// The options of the server form's Test button: T = 15 s.
inline RemoteOptions test_remote_options() {
  RemoteOptions o;
  o.timeout = std::chrono::seconds(15);
  return o;
}

// One item of a listed server folder.
struct RemoteEntry {
  std::string name;                // the item's own name: never empty, never holds "/"
  std::uint64_t size = 0;          // bytes; 0 for folders and when the server gives none
  std::int64_t mtime = kMissingTime;  // Unix seconds (UTC)
  bool is_dir = false;             // only folders are listed further
  bool is_link = false;            // a link (or an MLSD item of another type); never is_dir

  bool operator==(const RemoteEntry&) const = default;
};

// Takes one whole piece of a download: stores all of it or fails.
using DownloadSink = std::function<Result<void>(std::span<const char> piece)>;
// Called after each stored piece with the running total of bytes received.
using DownloadProgress = std::function<void(std::uint64_t received)>;

class RemoteSource {
 public:
  virtual ~RemoteSource() = default;

  // The direct children of a folder, in the server's order. `path` is
  // absolute: "/" or "/" followed by names joined with "/". A missing or
  // unreadable folder gives NotReadable; a broken or silent connection
  // ConnectFailed or Timeout, after which every later call fails too. A
  // listing past the options' ListingLimits gives ServerError, after which
  // the connection may be unusable.
  virtual RemoteResult<std::vector<RemoteEntry>> list_remote_folder(std::string_view path) = 0;

  // Streams the file's bytes to `sink` in order, calling `progress` after
  // each piece. As soon as the running total passes max_bytes the transfer
  // stops with FileTooLarge(max_bytes); the piece that crossed the limit is
  // not written, so the sink holds at most max_bytes bytes.
  virtual RemoteResult<void> download_remote_file(std::string_view path, const DownloadSink& sink,
                                                  std::uint64_t max_bytes, const DownloadProgress& progress) = 0;
};

using RemoteSourceBox = std::unique_ptr<RemoteSource>;

// True for the local ranges only: IPv4 10/8, 100.64/10, 127/8, 169.254/16,
// 172.16/12, 192.168/16; IPv6 ::1, fe80::/10, fc00::/7, and ::ffff:a.b.c.d
// decided by the IPv4 rows. Everything else (0.0.0.0, ::, ::a.b.c.d, fec0::/10,
// public addresses) is not local. A family other than IPv4 and IPv6 is not.
bool is_local_network_address(const sockaddr& address);
// The same for an address literal ("10.0.0.5", "fe80::1"); false when the text
// is not one.
bool is_local_network_address(std::string_view ip_literal);

}  // namespace nv
