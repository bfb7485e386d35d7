#pragma once
// Certificates for the FTPS tests, made with OpenSSL: a local CA, leaves
// signed by it or by themselves, for chosen names and addresses, valid now or
// expired, written as PEM files.

#include <string>
#include <vector>

namespace nv::testing {

struct CertFiles {
  std::string cert_pem;   // the certificate (the chain: leaf first, when signed by a CA)
  std::string key_pem;    // its private key
  std::string both_pem;   // key and certificate in one file (pure-ftpd's form)
  std::string fingerprint;  // "SHA256:AB:..." of the leaf's DER
};

struct CertSpec {
  std::string common_name = "nvfind test";
  std::vector<std::string> dns_names;
  std::vector<std::string> ip_addresses;
  bool expired = false;
  bool is_ca = false;
};

// Self-signed when `issuer` is null; else signed by that CA (its cert_pem and key_pem).
CertFiles make_certificate(const std::string& folder, const std::string& name, const CertSpec& spec,
                           const CertFiles* issuer = nullptr);

}  // namespace nv::testing
