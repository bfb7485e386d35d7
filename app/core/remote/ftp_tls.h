#pragma once
// The certificate rule of FTPS, as one verifier that OpenSSL calls in place of
// its own chain check, for the control connection and every data connection:
//
//   1. the certificate's fingerprint equals the one the user confirmed: accept
//      (expiry, issuer and name no longer matter: the user vouched for it);
//   2. else the system's trusted roots accept the chain for this host name or
//      IP address: accept (even when another fingerprint was confirmed);
//   3. else remember the fingerprint (so the server form can show it for
//      confirmation) and refuse: the handshake fails.
//
// Fingerprints are "SHA256:" and the 32 bytes of the SHA-256 of the
// certificate's DER, as upper-case hex pairs joined by ":" (102 characters),
// compared byte for byte. The handshake signatures are OpenSSL's own checks.
//
// Threads: a TlsClientContext belongs to one connection; its verifier is
// called by OpenSSL on the thread doing the handshake. The seen slot is the
// only state the verifier shares with ftp_connect, behind its mutex. The
// system root store is built once per process (first FTPS connection) and
// then only read; roots installed later need a restart.

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nv {

// "SHA256:AB:CD:..." of the DER bytes.
std::string certificate_fingerprint(std::span<const unsigned char> der);

// Receives the fingerprint of a refused certificate.
class SeenSlot {
 public:
  void put(std::string fingerprint);
  std::optional<std::string> take();

 private:
  std::mutex mu_;
  std::optional<std::string> value_;
};

struct Verifier {
  std::shared_ptr<X509_STORE> system;  // the system roots; null when there are none
  std::string trusted;                 // the confirmed fingerprint; empty when none
  std::shared_ptr<SeenSlot> seen;
  std::string host;                    // the name or address the certificate must name
};

// The three steps above for one presented chain (leaf first, then the
// intermediates the server sent). True: accept.
bool verify_server_cert(const Verifier& v, X509* leaf, STACK_OF(X509)* intermediates);

// The system's trusted roots: the file SSL_CERT_FILE and the folder
// SSL_CERT_DIR when set, else the platform's usual bundle (and its folder when
// the bundle gives nothing). Every certificate that parses is added; a store
// without any is null.
std::shared_ptr<X509_STORE> system_root_store();
// Forgets the store so the next call builds it again (tests change SSL_CERT_FILE).
void reset_system_root_store_for_tests();

// A client context for one FTPS connection: TLS 1.2 and 1.3, no client
// certificate, the verifier in place of OpenSSL's chain check.
class TlsClientContext {
 public:
  static std::expected<TlsClientContext, std::string> make(Verifier verifier);

  SSL_CTX* get() const { return ctx_.get(); }
  const Verifier& verifier() const { return *verifier_; }

 private:
  struct CtxFree {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
  };
  std::unique_ptr<Verifier> verifier_;  // the context's callback points here
  std::unique_ptr<SSL_CTX, CtxFree> ctx_;
};

// The last OpenSSL error as text (and the queue cleared); `fallback` when empty.
std::string take_openssl_error(std::string_view fallback);

}  // namespace nv
