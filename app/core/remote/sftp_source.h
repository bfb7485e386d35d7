#pragma once
// SFTP servers as a RemoteSource, over libssh.
//
// connect_sftp, in this order:
//   1. a key file (the record's key_file, trimmed) is read with the secret as
//      its passphrase before anything touches the network: a wrong passphrase
//      or an unreadable file is KeyFileUnreadable and no connection is made;
//   2. TCP to the first address that answers within T;
//   3. the SSH handshake within T. libssh is told to read no ssh
//      configuration (a ProxyCommand there would run a command), no
//      known_hosts file; no agent and no default keys are ever offered;
//   4. right after the key exchange, before any password or signature is
//      sent, the server's host key fingerprint is compared with the record's
//      trusted fingerprint: none confirmed is NewServerKey, another one
//      ServerKeyChanged, both carrying the server's fingerprint;
//   5. sign-in as the record's user by key (when a key file is set) or by
//      password (the secret, or the empty text) within T: refused is
//      LoginRefused;
//   6. the "sftp" subsystem and the SFTP session, each within T.
//
// Fingerprints: "SHA256:" and the unpadded standard Base64 of the SHA-256 of
// the host key's wire encoding (43 characters, 50 in all), compared byte for
// byte.
//
// Time limits: every request waits at most T; a whole folder listing at most
// 4 × T; each read of a download T. They are enforced by a SocketWatchdog, so
// a server that stops answering, or answers a byte at a time, cannot hold a
// caller longer; after a time-out the connection is finished. A listing past
// the options' ListingLimits ends with ServerError.
//
// Threads: one thread at a time per source; blocking calls.

#include <libssh/libssh.h>

#include <optional>
#include <string>

#include "core/remote/remote_source.h"
#include "core/remote/server_path.h"
#include "core/remote/tcp_stream.h"

namespace nv {

RemoteResult<RemoteSourceBox> connect_sftp(const ServerRecord& record, const AddressList& addresses,
                                           const std::optional<std::string>& secret, const RemoteOptions& options);

// "SHA256:" + 43 Base64 characters; empty when the key cannot be hashed.
std::string server_key_fingerprint(ssh_key key);

// One item of an SFTP folder listing as an entry; nothing for "", ".", ".."
// and names holding "/". Folder and link come from the permission bits
// (0x4000 and 0xA000 under 0xF000); size only for non-folders when present;
// mtime when present.
struct SftpItem {
  std::string name;
  std::optional<std::uint32_t> permissions;
  std::optional<std::uint64_t> size;
  std::optional<std::uint32_t> mtime;
};
std::optional<RemoteEntry> sftp_entry_from_dir_entry(const SftpItem& item);

}  // namespace nv
