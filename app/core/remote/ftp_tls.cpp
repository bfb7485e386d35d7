/*
 * Decides whether an FTPS server's certificate is accepted and builds the OpenSSL client context
 * that asks. The context's callback hands the presented leaf and intermediates to the verifier,
 * which tries the confirmed fingerprint first, then the system roots, and otherwise leaves the
 * fingerprint in the shared slot for the connecting code to take. The roots are loaded on first
 * request and kept for the process behind a mutex, including the outcome that none were found.
 */
#include "core/remote/ftp_tls.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "core/remote/tcp_stream.h"

namespace nv {

std::string certificate_fingerprint(std::span<const unsigned char> der) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(der.data(), der.size(), digest, &len, EVP_sha256(), nullptr);
  std::string out = "SHA256:";
  // The separator goes before each byte but the first, so bytes AB CD give "AB:CD" with no colon
  // at the end.
  for (unsigned int i = 0; i < len; ++i) {
    if (i > 0) out.push_back(':');
    out += fmt::format("{:02X}", digest[i]);
  }
  return out;
}

void SeenSlot::put(std::string fingerprint) {
  std::lock_guard lk(mu_);
  value_ = std::move(fingerprint);
}

std::optional<std::string> SeenSlot::take() {
  std::lock_guard lk(mu_);
  // Reading empties the slot, so a second take without a new put gives nothing.
  return std::exchange(value_, std::nullopt);
}

// OpenSSL queues errors oldest first and each call removes one, so the loop drains the queue and
// keeps the newest. Draining also stops an old error from being reported for a later operation.
std::string take_openssl_error(std::string_view fallback) {
  unsigned long code = ERR_get_error();
  unsigned long last = code;
  while (code != 0) {
    last = code;
    code = ERR_get_error();
  }
  if (last == 0) return std::string(fallback);
  char buf[256];
  ERR_error_string_n(last, buf, sizeof buf);
  return buf;
}

namespace {

std::string fingerprint_of(X509* cert) {
  unsigned char* der = nullptr;
  int len = i2d_X509(cert, &der);
  // A certificate that cannot be encoded gives an empty string, which verify_server_cert never
  // treats as a match.
  if (len <= 0) return {};
  std::string fp = certificate_fingerprint({der, static_cast<size_t>(len)});
  OPENSSL_free(der);
  return fp;
}

bool system_accepts(X509_STORE* store, X509* leaf, STACK_OF(X509)* intermediates, const std::string& host) {
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  if (ctx == nullptr) return false;
  bool ok = false;
  if (X509_STORE_CTX_init(ctx, store, leaf, intermediates) == 1) {
    // Selects OpenSSL's checks for a TLS server, so a certificate issued only for another purpose
    // is refused even when its chain is good.
    X509_STORE_CTX_set_default(ctx, "ssl_server");
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx);
    // An address is checked against the certificate's IP entries, a name
    // against its DNS names; either way the chain alone is never enough.
    const bool named = parse_ip_literal(host, 0) ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1
                                                 : X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1;
    // If the host could not be set, verification is skipped and the answer is no; otherwise a
    // chain could pass without any name check.
    ok = named && X509_verify_cert(ctx) == 1;
  }
  X509_STORE_CTX_free(ctx);
  // A refusal here is a normal outcome, so its errors must not stay queued for take_openssl_error
  // to pick up later.
  ERR_clear_error();
  return ok;
}

// OpenSSL calls this instead of its own chain verification: 1 continues the handshake, 0 fails it.
// `arg` is the Verifier registered by TlsClientContext::make and must outlive the context.
int verify_callback(X509_STORE_CTX* ctx, void* arg) {
  const auto* v = static_cast<const Verifier*>(arg);
  X509* leaf = X509_STORE_CTX_get0_cert(ctx);
  if (leaf == nullptr) return 0;
  if (verify_server_cert(*v, leaf, X509_STORE_CTX_get0_untrusted(ctx))) return 1;
  // Records a reason for the refusal, which OpenSSL reports as the connection's verify result.
  X509_STORE_CTX_set_error(ctx, X509_V_ERR_CERT_UNTRUSTED);
  return 0;
}

// Adds every certificate of a PEM file that parses; gives how many.
int add_pem_file(X509_STORE* store, const std::string& path) {
  BIO* bio = BIO_new_file(path.c_str(), "r");
  if (bio == nullptr) {
    ERR_clear_error();
    return 0;
  }
  int added = 0;
  for (int guard = 0; guard < 100000; ++guard) {
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    if (cert == nullptr) {
      // The error is read before the queue is cleared, because it alone tells the end of the file
      // from a damaged block.
      unsigned long err = ERR_peek_last_error();
      ERR_clear_error();
      // No further block: done. A block that did not parse was consumed: go on.
      if (ERR_GET_LIB(err) == ERR_LIB_PEM && ERR_GET_REASON(err) == PEM_R_NO_START_LINE) break;
      if (err == 0 || BIO_eof(bio)) break;
      continue;
    }
    // The store takes its own reference, so this one is freed below whether or not the add
    // succeeded.
    if (X509_STORE_add_cert(store, cert) == 1) ++added;
    ERR_clear_error();
    X509_free(cert);
  }
  BIO_free(bio);
  return added;
}

// Looks only at the folder's direct entries and follows links to files. A folder that cannot be
// opened adds 0, and an error midway ends the walk but keeps what was added.
int add_pem_folder(X509_STORE* store, const std::string& folder) {
  int added = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    std::error_code fec;
    if (it->is_regular_file(fec)) added += add_pem_file(store, it->path().string());
  }
  return added;
}

std::shared_ptr<X509_STORE> load_system_roots() {
  std::shared_ptr<X509_STORE> store(X509_STORE_new(), X509_STORE_free);
  if (!store) return nullptr;
  int added = 0;
  const char* file = std::getenv("SSL_CERT_FILE");
  const char* dir = std::getenv("SSL_CERT_DIR");
  // An empty variable counts as unset. Once either one is set, the default locations are not
  // consulted, even if nothing loads from it.
  if ((file != nullptr && *file != '\0') || (dir != nullptr && *dir != '\0')) {
    if (file != nullptr && *file != '\0') added += add_pem_file(store.get(), file);
    if (dir != nullptr && *dir != '\0') {
      // SSL_CERT_DIR may list several folders, as OpenSSL reads it.
      std::string_view rest(dir);
      while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string one(rest.substr(0, colon));
        if (!one.empty()) added += add_pem_folder(store.get(), one);
        // The last folder has no colon after it. Without this break, npos + 1 would wrap to 0,
        // nothing would be removed and the loop would never end.
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
      }
    }
  } else {
    added += add_pem_file(store.get(), X509_get_default_cert_file());
    if (added == 0) added += add_pem_folder(store.get(), X509_get_default_cert_dir());
  }
  if (added == 0) return nullptr;
  return store;
}

std::mutex g_roots_mu;
// Kept apart from the pointer because null is also a finished result: a system without roots is
// not searched again on each connection.
bool g_roots_built = false;
std::shared_ptr<X509_STORE> g_roots;

}  // namespace

bool verify_server_cert(const Verifier& v, X509* leaf, STACK_OF(X509)* intermediates) {
  const std::string fp = fingerprint_of(leaf);
  // Both empty checks matter: with no confirmed fingerprint, a certificate that failed to encode
  // would otherwise compare equal.
  if (!v.trusted.empty() && !fp.empty() && fp == v.trusted) return true;
  if (v.system && system_accepts(v.system.get(), leaf, intermediates, v.host)) return true;
  if (v.seen) v.seen->put(fp);
  return false;
}

std::shared_ptr<X509_STORE> system_root_store() {
  // Held while building, so a second connection waits for the first one's
  // store instead of reading the bundle again.
  std::lock_guard lk(g_roots_mu);
  if (!g_roots_built) {
    g_roots = load_system_roots();
    g_roots_built = true;
  }
  return g_roots;
}

void reset_system_root_store_for_tests() {
  std::lock_guard lk(g_roots_mu);
  g_roots_built = false;
  g_roots.reset();
}

std::expected<TlsClientContext, std::string> TlsClientContext::make(Verifier verifier) {
  TlsClientContext c;
  // On the heap so that its address stays the same when the TlsClientContext is moved out; the
  // callback keeps that raw pointer. It is declared before the context, so it is also destroyed
  // after it.
  c.verifier_ = std::make_unique<Verifier>(std::move(verifier));
  c.ctx_.reset(SSL_CTX_new(TLS_client_method()));
  if (!c.ctx_) return std::unexpected(take_openssl_error("cannot create a TLS context"));
  SSL_CTX* ctx = c.ctx_.get();
  if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1)
    return std::unexpected(take_openssl_error("cannot set the TLS versions"));
  // For a client this makes a refused certificate end the handshake.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_cert_verify_callback(ctx, verify_callback, c.verifier_.get());
  // Servers often close a data connection without a TLS close; the closing
  // reply on the control connection says whether the transfer was complete.
  SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
  // Keeps sessions on the client side; OpenSSL resumes one only when it is set on the new
  // connection.
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT);
  return c;
}

}  // namespace nv
