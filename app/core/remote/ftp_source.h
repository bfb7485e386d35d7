#pragma once
// FTP and FTPS servers as a RemoteSource.
//
// ftp_connect opens the control connection to the first address that
// answers, secures it for FTPS (AUTH TLS, PBSZ 0, PROT P, with the
// certificate rule of ftp_tls.h), logs in (the user, or "anonymous" with the
// empty password), asks for binary transfers (TYPE I, its outcome ignored)
// and reads FEAT: MLSD is used for listings when the server lists MLST or
// MLSD, LIST otherwise. Plain FTP opens data connections only to local-network
// addresses ("public data address" otherwise).
//
// Codes: connect 2/3; FTPS with a refused certificate 8 with its fingerprint;
// welcome, securing and log-in through ftp_error_to_remote_error (530 is 4);
// listing through ftp_command_error with "CWD", "MLSD" or "LIST"; download
// through ftp_error_to_remote_error, 3 for a silent data connection, 2 for a
// broken one, 11 past the limit, 12 when the sink fails.
//
// Time limits (ftp_control.h): each connect, reply and handshake step within
// T from its start, a folder listing within 4 × T, each read of a download
// within T. A listing past the options' ListingLimits ends with ServerError.
//
// Threads: a source serves one thread at a time.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/remote/ftp_control.h"
#include "core/remote/remote_source.h"
#include "core/remote/server_path.h"
#include "core/remote/tcp_stream.h"

namespace nv {

// `tls`: FTPS (explicit TLS) when true, plain FTP when false. The caller
// (connect_server) has checked plain FTP's addresses already.
RemoteResult<RemoteSourceBox> ftp_connect(const ServerRecord& record, const AddressList& addresses,
                                          const std::optional<std::string>& secret, const RemoteOptions& options,
                                          bool tls);

// The connector of every passive data connection: with local_only, an
// address off the local network fails with "public data address" before any
// connection is tried; then a TCP connect within T.
std::expected<Fd, NetError> ftp_passive_connector(const SocketAddress& address, std::chrono::nanoseconds timeout,
                                                  bool local_only);

// Reads the data stream in pieces of up to 64 KiB into the sink until its end.
// A read that times out gives Timeout, another failure ConnectFailed; passing
// max_bytes gives FileTooLarge(max_bytes) with that piece unwritten; a sink
// failure ServerError with its text. Gives the bytes copied.
using ReadSome = std::function<FtpResult<size_t>(char* data, size_t size)>;
RemoteResult<std::uint64_t> ftp_copy_download(const ReadSome& read, const DownloadSink& sink, std::uint64_t max_bytes,
                                              const DownloadProgress& progress);

}  // namespace nv
