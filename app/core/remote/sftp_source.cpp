/*
 * Lists folders and downloads files over SFTP on one SSH connection. connect_sftp connects a
 * socket and hands it to SftpSource::open, which configures the session, shakes hands, checks the
 * host key, signs in and starts SFTP. That order keeps the password from a server whose key
 * doesn't match the trusted one. Connecting, requests and reads run under an ArmedDeadline on one
 * SocketWatchdog, whose fired() tells a time-out from other errors. When open fails, the
 * destructor cleans up what it had created.
 */
#include "core/remote/sftp_source.h"

#include <fcntl.h>
#include <libssh/sftp.h>
#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "core/base/text.h"
#include "core/remote/socket_watchdog.h"

namespace nv {

namespace {

using Clock = std::chrono::steady_clock;

std::string ssh_error_text(void* handle, std::string_view fallback) {
  const char* text = ssh_get_error(handle);
  if (text == nullptr || *text == '\0') return std::string(fallback);
  return text;
}

struct KeyFree {
  void operator()(ssh_key k) const { ssh_key_free(k); }
};
using KeyPtr = std::unique_ptr<std::remove_pointer_t<ssh_key>, KeyFree>;

// Reads the private key; KeyFileUnreadable with a reason on failure.
RemoteResult<KeyPtr> read_key_file(const std::string& path, const std::optional<std::string>& passphrase) {
  // libssh gives no reason of its own; the file's own error is the useful one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(RemoteError::key_file_unreadable(std::strerror(errno)));
  ::close(fd);
  ssh_key key = nullptr;
  // With neither a passphrase nor a callback to ask for one, an encrypted key fails to import, and
  // the message below then says a passphrase is needed.
  const int rc = ssh_pki_import_privkey_file(path.c_str(), passphrase ? passphrase->c_str() : nullptr, nullptr,
                                             nullptr, &key);
  if (rc != SSH_OK || key == nullptr) {
    return fail(RemoteError::key_file_unreadable(
        passphrase ? "wrong passphrase, or not a private key file" : "a passphrase is needed, or not a private key file"));
  }
  return KeyPtr(key);
}

class SftpSource final : public RemoteSource {
 public:
  SftpSource(std::chrono::nanoseconds timeout, ListingLimits limits)
      : timeout_(timeout), limits_(std::move(limits)) {}
  ~SftpSource() override { close(); }

  // Steps 2..6 of connect_sftp; `fd` is connected.
  RemoteResult<void> open(const ServerRecord& record, Fd fd, const KeyPtr& key,
                          const std::optional<std::string>& secret) {
    session_ = ssh_new();
    if (session_ == nullptr) return fail(RemoteError::server_error("cannot create an SSH session"));
    const int raw_fd = fd.get();
    watchdog_ = std::make_unique<SocketWatchdog>(raw_fd);

    // libssh reads option values through untyped pointers, so each variable must have exactly the
    // type its option expects. A pointer to the 16-bit record.port, for example, would make it
    // read past the field.
    int no = 0;
    int verbosity = SSH_LOG_NOLOG;
    long seconds = whole_seconds();
    socket_t sock = raw_fd;
    const unsigned port = record.port;
    const char* nowhere = "/dev/null";
    const std::string user = record.user;
    // Configuration first, so nothing is read from ~/.ssh/config or
    // /etc/ssh/ssh_config, and no known_hosts file steers anything.
    if (ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &no) != SSH_OK ||
        ssh_options_set(session_, SSH_OPTIONS_LOG_VERBOSITY, &verbosity) != SSH_OK ||
        ssh_options_set(session_, SSH_OPTIONS_HOST, record.host.c_str()) != SSH_OK ||
        ssh_options_set(session_, SSH_OPTIONS_PORT, &port) != SSH_OK ||
        ssh_options_set(session_, SSH_OPTIONS_USER, user.c_str()) != SSH_OK ||
        ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, nowhere) != SSH_OK ||
        ssh_options_set(session_, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, nowhere) != SSH_OK ||
        ssh_options_set(session_, SSH_OPTIONS_IDENTITY_AGENT, nowhere) != SSH_OK ||
        ssh_options_set(session_, SSH_OPTIONS_GSSAPI_AUTH, &no) != SSH_OK ||
        ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &seconds) != SSH_OK ||
        ssh_options_set(session_, SSH_OPTIONS_FD, &sock) != SSH_OK) {
      return fail(RemoteError::server_error(ssh_error_text(session_, "cannot configure the SSH session")));
    }
    // The descriptor option is set last, so after a failure above the session hasn't taken it and
    // fd still closes it.
    fd.release();  // the session closes it from now on
    ssh_set_blocking(session_, 1);

    {
      const auto deadline = Clock::now() + timeout_;
      ArmedDeadline d(*watchdog_, deadline);
      if (ssh_connect(session_) != SSH_OK) {
        // The library's own timer (SSH_OPTIONS_TIMEOUT, the same limit in
        // whole seconds) can end the handshake just before the watchdog
        // does: past the deadline, either way it is a time-out.
        if (watchdog_->fired() || Clock::now() >= deadline) return fail(RemoteError::timeout());
        return fail(RemoteError::connect_failed(ssh_error_text(session_, "SSH handshake failed")));
      }
    }
    // The key exchange is done and nothing of ours has been sent yet.
    if (auto k = check_host_key(record.trusted_fingerprint); !k) return k;

    {
      ArmedDeadline d(*watchdog_, Clock::now() + timeout_);
      // With a key, the secret has already served as its passphrase in read_key_file, and no
      // password is tried. The null user name makes libssh use the one from the options.
      const int rc = key ? ssh_userauth_publickey(session_, nullptr, key.get())
                         : ssh_userauth_password(session_, nullptr, secret ? secret->c_str() : "");
      // SSH_AUTH_PARTIAL means the server accepted this method but wants a further one; that
      // counts as refused here.
      if (rc == SSH_AUTH_DENIED || rc == SSH_AUTH_PARTIAL) return fail(RemoteError::login_refused());
      if (rc != SSH_AUTH_SUCCESS) {
        if (watchdog_->fired()) return fail(RemoteError::timeout());
        return fail(RemoteError::server_error(ssh_error_text(session_, "sign-in failed")));
      }
    }
    {
      // Opens the session channel and asks for the "sftp" subsystem.
      ArmedDeadline d(*watchdog_, Clock::now() + timeout_);
      sftp_ = sftp_new(session_);
      if (sftp_ == nullptr) {
        if (watchdog_->fired()) return fail(RemoteError::timeout());
        return fail(RemoteError::server_error(ssh_error_text(session_, "cannot start the SFTP subsystem")));
      }
    }
    {
      ArmedDeadline d(*watchdog_, Clock::now() + timeout_);
      if (sftp_init(sftp_) != SSH_OK) return fail(sftp_failure("cannot start the SFTP session"));
    }
    return {};
  }

  RemoteResult<std::vector<RemoteEntry>> list_remote_folder(std::string_view path) override {
    // The whole listing gets four time-outs and each request at most one: with 10 s, a request
    // started at 35 s has only the 5 s left until 40 s.
    const auto listing_deadline = Clock::now() + 4 * timeout_;
    auto request_deadline = [&] { return std::min(Clock::now() + timeout_, listing_deadline); };
    const std::string p(path);
    // c_str() ends at the first NUL for libssh, so such a path would open a different folder.
    if (p.find('\0') != std::string::npos) return fail(RemoteError::not_readable("the name holds a NUL character"));
    sftp_dir dir = nullptr;
    {
      ArmedDeadline d(*watchdog_, request_deadline());
      dir = sftp_opendir(sftp_, p.c_str());
      if (dir == nullptr) return fail(sftp_failure("cannot open the folder"));
    }
    std::vector<RemoteEntry> entries;
    FolderListingTally tally(limits_);
    RemoteResult<void> outcome;
    for (;;) {
      ArmedDeadline d(*watchdog_, request_deadline());
      sftp_attributes a = sftp_readdir(sftp_, dir);
      // Null stands for both the end of the folder and an error; sftp_dir_eof tells them apart.
      if (a == nullptr) {
        if (!sftp_dir_eof(dir)) outcome = fail(sftp_failure("cannot read the folder"));
        break;
      }
      SftpItem item;
      if (a->name != nullptr) item.name = a->name;
      if (a->flags & SSH_FILEXFER_ATTR_PERMISSIONS) item.permissions = a->permissions;
      if (a->flags & SSH_FILEXFER_ATTR_SIZE) item.size = a->size;
      if (a->flags & SSH_FILEXFER_ATTR_ACMODTIME) item.mtime = a->mtime;
      sftp_attributes_free(a);
      auto e = sftp_entry_from_dir_entry(item);
      // Computed before the move below takes the name out of e. A skipped item such as "." adds 0
      // kept bytes, but the tally still gets its received bytes.
      const std::uint64_t kept = e ? listed_entry_bytes(e->name.size()) : 0;
      if (e) entries.push_back(std::move(*e));
      if (auto stop = tally.add(listed_entry_bytes(item.name.size()), kept)) {
        outcome = fail(std::move(*stop));
        break;
      }
    }
    {
      // Closing gets a fresh deadline, since listing_deadline may already have passed.
      ArmedDeadline d(*watchdog_, Clock::now() + timeout_);
      sftp_closedir(dir);
    }
    // An error discards the entries read so far, so a caller can't mistake part of a folder for
    // all of it.
    if (!outcome) return fail(outcome.error());
    return entries;
  }

  RemoteResult<void> download_remote_file(std::string_view path, const DownloadSink& sink, std::uint64_t max_bytes,
                                          const DownloadProgress& progress) override {
    const std::string p(path);
    if (p.find('\0') != std::string::npos) return fail(RemoteError::not_readable("the name holds a NUL character"));
    sftp_file file = nullptr;
    {
      ArmedDeadline d(*watchdog_, Clock::now() + timeout_);
      file = sftp_open(sftp_, p.c_str(), O_RDONLY, 0);
      if (file == nullptr) return fail(sftp_failure("cannot open the file"));
    }
    std::vector<char> buffer(65536);
    std::uint64_t total = 0;
    RemoteResult<void> outcome;
    for (;;) {
      ssize_t n = 0;
      {
        // Armed for the read alone, so time spent in sink and progress doesn't count. The download
        // as a whole has no time limit: a slow one goes on as long as each read returns in time.
        ArmedDeadline d(*watchdog_, Clock::now() + timeout_);
        n = sftp_read(file, buffer.data(), buffer.size());
      }
      if (n < 0) {
        outcome = watchdog_->fired()
                      ? fail(RemoteError::timeout())
                      : fail(RemoteError::connect_failed(ssh_error_text(session_, "the read failed")));
        break;
      }
      if (n == 0) break;
      total += static_cast<std::uint64_t>(n);
      // Checked before the sink gets the data, so it receives at most max_bytes. With a limit of
      // 100000 and two full reads, the first passes on 65536 bytes and the second, making 131072,
      // is refused.
      if (total > max_bytes) {
        outcome = fail(RemoteError::file_too_large(max_bytes));
        break;
      }
      if (auto w = sink(std::span<const char>(buffer.data(), static_cast<size_t>(n))); !w) {
        outcome = fail(RemoteError::server_error(w.error().message()));
        break;
      }
      if (progress) progress(total);
    }
    {
      ArmedDeadline d(*watchdog_, Clock::now() + timeout_);
      sftp_close(file);
    }
    return outcome;
  }

 private:
  // Rounds down, so 2500 ms gives 2, but lifts anything below a second to 1, so 400 ms doesn't
  // become 0.
  long whole_seconds() const {
    auto s = std::chrono::duration_cast<std::chrono::seconds>(timeout_).count();
    return s < 1 ? 1 : static_cast<long>(s);
  }

  RemoteResult<void> check_host_key(const std::string& trusted) {
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(session_, &key) != SSH_OK || key == nullptr)
      return fail(RemoteError::connect_failed(ssh_error_text(session_, "no host key")));
    KeyPtr owned(key);
    const std::string fp = server_key_fingerprint(key);
    // The fingerprint is empty when hashing fails, and that must not count as a match. A record
    // without a trusted fingerprint ends in new_server_key, before any sign-in.
    if (!trusted.empty() && !fp.empty() && fp == trusted) return {};
    if (trusted.empty()) return fail(RemoteError::new_server_key(fp));
    return fail(RemoteError::server_key_changed(fp));
  }

  // The SFTP client's failure as a RemoteError: a missing or forbidden item
  // is NotReadable with the server's message, a dead connection
  // ConnectFailed, a watchdog time-out Timeout, anything else ServerError.
  RemoteError sftp_failure(std::string_view fallback) {
    // Checked first, because a time-out also shows up as a failed call. The lost connection comes
    // next, so that an SFTP code can't make it look like a missing file.
    if (watchdog_->fired()) return RemoteError::timeout();
    const int code = sftp_ != nullptr ? sftp_get_error(sftp_) : SSH_FX_FAILURE;
    std::string text = ssh_error_text(session_, fallback);
    if (!ssh_is_connected(session_)) return RemoteError::connect_failed(std::move(text));
    if (code == SSH_FX_NO_SUCH_FILE || code == SSH_FX_PERMISSION_DENIED) return RemoteError::not_readable(text);
    return RemoteError::server_error(std::move(text));
  }

  // Does nothing without a session. The SFTP session works on top of the SSH session and so is
  // freed first; the watchdog was given the bare descriptor number, which the system can reuse
  // once it is closed.
  void close() {
    if (session_ == nullptr) return;
    if (sftp_ != nullptr) {
      // Closing the channel talks to the server too; bound it as well.
      ArmedDeadline d(*watchdog_, Clock::now() + timeout_);
      sftp_free(sftp_);
      sftp_ = nullptr;
    }
    // Disarmed for good before the session closes its descriptor.
    watchdog_.reset();
    ssh_disconnect(session_);
    ssh_free(session_);
    session_ = nullptr;
  }

  std::chrono::nanoseconds timeout_;
  ListingLimits limits_;
  ssh_session session_ = nullptr;
  sftp_session sftp_ = nullptr;
  std::unique_ptr<SocketWatchdog> watchdog_;
};

}  // namespace

std::string server_key_fingerprint(ssh_key key) {
  unsigned char* hash = nullptr;
  size_t len = 0;
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &len) != SSH_OK || hash == nullptr) return {};
  // Base64 writes 4 characters per 3 bytes, rounded up, and EVP_EncodeBlock adds a NUL: 32 hash
  // bytes need 4 * 11 + 1 = 45. It returns 44, and dropping the single "=" leaves 43, the form
  // OpenSSH shows.
  std::string b64(4 * ((len + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), hash, static_cast<int>(len));
  ssh_clean_pubkey_hash(&hash);
  b64.resize(n > 0 ? static_cast<size_t>(n) : 0);
  while (!b64.empty() && b64.back() == '=') b64.pop_back();
  return "SHA256:" + b64;
}

std::optional<RemoteEntry> sftp_entry_from_dir_entry(const SftpItem& item) {
  // The name must be a single step below the listed folder: "." and ".." lead back to it or its
  // parent, and a "/" would make it a longer path.
  if (item.name.empty() || item.name == "." || item.name == ".." || item.name.find('/') != std::string::npos)
    return std::nullopt;
  RemoteEntry e;
  e.name = item.name;
  if (item.permissions) {
    // The top four bits of a Unix mode hold the file type: 0x41ED, a directory with rights 755,
    // masks to 0x4000. An item typed as a link counts as a link even if it points to a directory.
    const std::uint32_t type = *item.permissions & 0xF000;
    e.is_dir = type == 0x4000;
    e.is_link = type == 0xA000;
  }
  if (item.size && !e.is_dir) e.size = *item.size;
  if (item.mtime) e.mtime = static_cast<std::int64_t>(*item.mtime);
  return e;
}

RemoteResult<RemoteSourceBox> connect_sftp(const ServerRecord& record, const AddressList& addresses,
                                           const std::optional<std::string>& secret, const RemoteOptions& options) {
  KeyPtr key;
  const std::string key_path(trim_white_space(record.key_file));
  // Reading the key first makes a bad key file fail before a connection is opened.
  if (!key_path.empty()) {
    auto read = read_key_file(key_path, secret);
    if (!read) return fail(read.error());
    key = std::move(*read);
  }
  auto fd = connect_first(addresses, options.timeout);
  if (!fd) return fail(fd.error());
  set_no_delay(fd->get());
  auto source = std::make_unique<SftpSource>(options.timeout, options.listing);
  if (auto opened = source->open(record, std::move(*fd), key, secret); !opened) return fail(opened.error());
  return source;
}

}  // namespace nv
