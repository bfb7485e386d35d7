/*
 * Builds X.509 certificates in memory with OpenSSL and writes them, with their private keys, as
 * PEM files for the test servers to load. make_certificate fills in one certificate, picks its
 * signer, adds the extensions and signs last, because the signature covers everything set before
 * it. A signer is read back from files that an earlier call wrote, so a CA has to be made before
 * its leaves. The helpers above it convert between PEM text and OpenSSL objects, which the caller
 * must free.
 */
#include "test_certs.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <span>

#include "core/remote/ftp_tls.h"
#include "test_process.h"

namespace nv::testing {

namespace {

// The context names issuer and subject because some values are computed from them: "hash" for the
// subject key identifier needs the subject's public key, so the key must be set before. A value
// OpenSSL cannot parse aborts the test program. X509_add_ext stores a copy, hence the free here.
void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (ext == nullptr) std::abort();
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

EVP_PKEY* read_key(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  EVP_PKEY* k = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  return k;
}

X509* read_cert(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  X509* c = PEM_read_X509(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  return c;
}

std::string pem_of(X509* cert) {
  BIO* b = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(b, cert);
  char* data = nullptr;
  long n = BIO_get_mem_data(b, &data);
  // The pointer leads into the BIO's own buffer, so the text is copied before the BIO is freed.
  std::string out(data, static_cast<size_t>(n));
  BIO_free(b);
  return out;
}

std::string pem_of(EVP_PKEY* key) {
  BIO* b = BIO_new(BIO_s_mem());
  // No cipher is given, so the key is written unencrypted and a server can load it without a
  // passphrase.
  PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long n = BIO_get_mem_data(b, &data);
  std::string out(data, static_cast<size_t>(n));
  BIO_free(b);
  return out;
}

}  // namespace

CertFiles make_certificate(const std::string& folder, const std::string& name, const CertSpec& spec,
                           const CertFiles* issuer) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  // The field counts from zero: 2 means X.509 version 3, the one that has extensions.
  X509_set_version(cert, 2);
  static long serial = 1000;
  ASN1_INTEGER_set(X509_get_serialNumber(cert), ++serial + std::rand() % 100000);
  if (spec.expired) {
    // Valid from three days ago until one day ago, so expiry is the only thing wrong with the
    // dates.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3L * 86400);
    X509_gmtime_adj(X509_getm_notAfter(cert), -1L * 86400);
  } else {
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 86400);
  }
  X509_set_pubkey(cert, key);
  X509_NAME* subject = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(spec.common_name.c_str()), -1, -1, 0);
  // Self-signed by default: the certificate is its own issuer and its own key signs it.
  X509* issuer_cert = cert;
  EVP_PKEY* issuer_key = key;
  if (issuer != nullptr) {
    // For a chain file this reads the first certificate, which is the signer itself.
    issuer_cert = read_cert(issuer->cert_pem);
    issuer_key = read_key(issuer->key_pem);
  }
  X509_set_issuer_name(cert, X509_get_subject_name(issuer_cert));
  if (spec.is_ca) {
    add_extension(cert, issuer_cert, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert, issuer_cert, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(cert, issuer_cert, NID_basic_constraints, "CA:FALSE");
    add_extension(cert, issuer_cert, NID_ext_key_usage, "serverAuth");
  }
  add_extension(cert, issuer_cert, NID_subject_key_identifier, "hash");
  std::string san;
  for (const auto& d : spec.dns_names) san += (san.empty() ? "" : ",") + std::string("DNS:") + d;
  for (const auto& ip : spec.ip_addresses) san += (san.empty() ? "" : ",") + std::string("IP:") + ip;
  if (!san.empty()) add_extension(cert, issuer_cert, NID_subject_alt_name, san);
  X509_sign(cert, issuer_key, EVP_sha256());

  CertFiles files;
  files.cert_pem = folder + "/" + name + ".crt";
  files.key_pem = folder + "/" + name + ".key";
  files.both_pem = folder + "/" + name + ".pem";
  std::string chain = pem_of(cert);
  if (issuer != nullptr) chain += pem_of(issuer_cert);
  write_text_file(files.cert_pem, chain, 0644);
  write_text_file(files.key_pem, pem_of(key), 0600);
  write_text_file(files.both_pem, pem_of(key) + chain, 0600);
  // A null pointer makes i2d_X509 allocate the buffer, which OPENSSL_free then releases.
  unsigned char* der = nullptr;
  int len = i2d_X509(cert, &der);
  files.fingerprint = certificate_fingerprint(std::span<const unsigned char>(der, static_cast<size_t>(len)));
  OPENSSL_free(der);
  // Only objects read from the issuer's files are freed here. When self-signed, both pointers are
  // aliases of cert and key, and would be freed twice.
  if (issuer != nullptr) {
    X509_free(issuer_cert);
    EVP_PKEY_free(issuer_key);
  }
  X509_free(cert);
  EVP_PKEY_free(key);
  return files;
}

}  // namespace nv::testing
