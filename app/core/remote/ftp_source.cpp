/*
 * Builds a RemoteSource on top of one FTP control connection. ftp_connect opens the connection,
 * secures it if asked, logs in, picks MLSD or LIST and hands everything to an FtpSource, which
 * then serves listings and downloads over that same connection. Since the connection is shared, a
 * transfer must be finished or aborted before the next command, and an aborted one leaves the
 * source unable to serve more. Data connections pass through ftp_passive_connector, and downloaded
 * bytes through ftp_copy_download.
 */
#include "core/remote/ftp_source.h"

#include <vector>

#include "core/base/text.h"
#include "core/remote/ftp_listing.h"
#include "core/remote/ftp_tls.h"

namespace nv {

namespace {

class FtpSource final : public RemoteSource {
 public:
  FtpSource(FtpControl control, bool mlsd, std::optional<TlsClientContext> tls, ListingLimits limits)
      : tls_(std::move(tls)), control_(std::move(control)), mlsd_(mlsd), limits_(std::move(limits)) {}

  RemoteResult<std::vector<RemoteEntry>> list_remote_folder(std::string_view path) override {
    // The listing command carries no path, so the folder has to be made current first.
    if (auto cwd = control_.change_folder(path); !cwd) return fail(ftp_command_error("CWD", cwd.error()));
    const std::string_view verb = mlsd_ ? "MLSD" : "LIST";
    // Lines become entries as they arrive, so only entries are held, and the
    // tally ends a listing that grows past its limits.
    FolderListingTally tally(limits_);
    std::optional<RemoteError> stopped;
    std::vector<RemoteEntry> entries;
    auto listed = control_.listing(verb, [&](std::string_view line) {
      auto e = mlsd_ ? parse_mlsd_line(line) : parse_list_line(line);
      // Taken before the entry is moved into the vector, as its name may be empty afterwards.
      const std::uint64_t kept = e ? listed_entry_bytes(e->name.size()) : 0;
      if (e) entries.push_back(std::move(*e));
      // Counts lines that give no entry too, so a stream of junk also reaches the limits. The 1
      // stands for the line end already removed.
      stopped = tally.add(line.size() + 1, kept);
      return !stopped;
    });
    // Must be tested before listed: a sink that stops the listing also makes it fail with an I/O
    // error, which would hide the limit that was reached.
    if (stopped) return fail(std::move(*stopped));
    if (!listed) return fail(ftp_command_error(verb, listed.error()));
    return entries;
  }

  RemoteResult<void> download_remote_file(std::string_view path, const DownloadSink& sink, std::uint64_t max_bytes,
                                          const DownloadProgress& progress) override {
    auto transfer = control_.retrieve(path);
    if (!transfer) return fail(ftp_error_to_remote_error(transfer.error()));
    auto copied = ftp_copy_download([&](char* d, size_t n) { return transfer->read_some(d, n); }, sink, max_bytes,
                                    progress);
    if (!copied) {
      control_.abort(std::move(*transfer));
      return fail(copied.error());
    }
    // The end of the data alone does not prove success, as a dropped transfer can look the same;
    // the closing reply decides. By now the sink has received all the bytes, so its owner must
    // still discard them on failure.
    if (auto done = control_.finish(std::move(*transfer)); !done) return fail(ftp_error_to_remote_error(done.error()));
    return {};
  }

 private:
  // Declared first so it outlives the connection whose TLS uses it.
  std::optional<TlsClientContext> tls_;
  FtpControl control_;
  bool mlsd_;
  ListingLimits limits_;
};

}  // namespace

std::expected<Fd, NetError> ftp_passive_connector(const SocketAddress& address, std::chrono::nanoseconds timeout,
                                                  bool local_only) {
  if (local_only && !is_local_network_address(address.raw()))
    return std::unexpected(NetError{NetErrorKind::Other, "public data address"});
  return tcp_connect(address, timeout);
}

RemoteResult<std::uint64_t> ftp_copy_download(const ReadSome& read, const DownloadSink& sink, std::uint64_t max_bytes,
                                              const DownloadProgress& progress) {
  std::vector<char> buffer(65536);
  std::uint64_t total = 0;
  for (;;) {
    auto n = read(buffer.data(), buffer.size());
    if (!n) {
      const FtpError& e = n.error();
      if (e.kind == FtpErrorKind::Io && e.io_kind == NetErrorKind::TimedOut) return fail(RemoteError::timeout());
      if (e.kind == FtpErrorKind::Io) return fail(RemoteError::connect_failed(e.text));
      return fail(ftp_error_to_remote_error(e));
    }
    if (*n == 0) return total;
    total += *n;
    // Checked before the sink is called, so it never receives a byte past the limit. With a limit
    // of 100 and two reads of 60, the second block makes 120 and is not delivered; exactly 100 is
    // accepted.
    if (total > max_bytes) return fail(RemoteError::file_too_large(max_bytes));
    if (auto w = sink(std::span<const char>(buffer.data(), *n)); !w)
      return fail(RemoteError::server_error(w.error().message()));
    if (progress) progress(total);
  }
}

RemoteResult<RemoteSourceBox> ftp_connect(const ServerRecord& record, const AddressList& addresses,
                                          const std::optional<std::string>& secret, const RemoteOptions& options,
                                          bool tls) {
  const auto T = options.timeout;
  auto fd = connect_first(addresses, T);
  if (!fd) return fail(fd.error());
  set_no_delay(fd->get());

  const std::string user = record.user.empty() ? std::string("anonymous") : record.user;
  const std::string password = secret.value_or(std::string());

  std::optional<TlsClientContext> context;
  std::shared_ptr<SeenSlot> seen;
  if (tls) {
    // Shared between this function and the verifier, which is moved into the context below, so
    // that a fingerprint left there during the handshake can still be read here.
    seen = std::make_shared<SeenSlot>();
    Verifier v;
    v.system = system_root_store();
    v.trusted = record.trusted_fingerprint;
    v.seen = seen;
    v.host = record.host;
    auto made = TlsClientContext::make(std::move(v));
    if (!made) return fail(RemoteError::server_error(made.error()));
    context = std::move(*made);
  }

  auto control = FtpControl::open(std::move(*fd), T);
  if (!control) return fail(ftp_error_to_remote_error(control.error()));

  if (tls) {
    // Comes before login so that the user name and password travel under TLS.
    if (auto s = control->secure(context->get(), record.host); !s) {
      // A fingerprint in the slot means the certificate was the obstacle, so it is reported with
      // that error instead of a general TLS failure.
      if (auto fp = seen->take()) return fail(RemoteError::certificate_not_trusted(std::move(*fp)));
      return fail(ftp_error_to_remote_error(s.error()));
    }
  }

  // Captured by value below, since the connector lives on inside the control connection after this
  // function returns.
  const bool local_only = !tls;
  control->set_data_connector(
      [T, local_only](const SocketAddress& a) { return ftp_passive_connector(a, T, local_only); });
  if (auto l = control->login(user, password); !l) return fail(ftp_error_to_remote_error(l.error()));
  (void)control->command("TYPE", "I");
  // Stays false when FEAT fails, so such a server is listed with LIST. Servers announce the MLST
  // feature for both MLST and MLSD, hence either name counts.
  bool mlsd = false;
  if (auto features = control->features()) {
    for (const std::string& f : *features)
      if (iequals_ascii(f, "MLST") || iequals_ascii(f, "MLSD")) mlsd = true;
  }
  return std::make_unique<FtpSource>(std::move(*control), mlsd, std::move(context), options.listing);
}

}  // namespace nv
