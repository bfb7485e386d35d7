#pragma once
// Real servers on 127.0.0.1 for the tests, each started on a free port by the
// test that needs it and stopped with it:
//
//   TestSshd      OpenSSH's sshd with its own configuration and host key, the
//                 test user "nvfind-sftp" (made by scripts/server_test_user.sh,
//                 which scripts/test.sh runs) signing in by password or by a
//                 key with a passphrase, SFTP in-process (internal-sftp);
//   TestPureFtpd  pure-ftpd with a virtual user (FEAT lists MLSD), with or
//                 without explicit TLS and a certificate of the test's choice;
//   TestPyFtpd    pyftpdlib (FTP or FTPS) with MLST/MLSD hidden, so clients
//                 list with LIST.
//
// Each serves a fresh folder (root()) that the test fills. A server that
// cannot run here gives a reason (unavailable()) and the test skips with it.

#include <optional>
#include <string>

#include "core/remote/server_path.h"
#include "support/temp_dir.h"
#include "test_certs.h"
#include "test_process.h"

namespace nv::testing {

// A folder the servers' unprivileged users can read (mkdtemp makes 0700).
class ServedTree {
 public:
  ServedTree();
  const std::string& path() const { return dir_.path(); }
  std::string operator/(const std::string& name) const { return dir_ / name; }
  void add_file(const std::string& rel, const std::string& content);
  void add_folder(const std::string& rel);
  void add_link(const std::string& rel, const std::string& target);

 private:
  TempDir dir_;
};

class TestSshd {
 public:
  TestSshd();
  // Empty when the server runs; else why it cannot run here.
  const std::string& unavailable() const { return unavailable_; }

  int port() const { return port_; }
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  const std::string& key_file() const { return key_file_; }      // passphrase below
  const std::string& key_passphrase() const { return passphrase_; }
  const std::string& fingerprint() const { return fingerprint_; }  // ssh-keygen's SHA256 of the host key
  ServedTree& tree() { return tree_; }
  std::string log() const { return read_text_file(log_file_); }
  ChildProcess& process() { return process_; }

  // An SFTP record for this server (password sign-in, folder /, no fingerprint).
  ServerRecord record() const;

 private:
  TempDir work_{"nvfind-sshd"};
  ServedTree tree_;
  std::string unavailable_;
  std::string user_ = "nvfind-sftp";
  std::string password_;
  std::string key_file_;
  std::string passphrase_ = "right passphrase";
  std::string fingerprint_;
  std::string log_file_;
  int port_ = 0;
  ChildProcess process_;
};

class TestPureFtpd {
 public:
  // `tls`: FTPS with that certificate (key and chain in both_pem); nullopt:
  // plain FTP only.
  explicit TestPureFtpd(const std::optional<CertFiles>& tls);
  const std::string& unavailable() const { return unavailable_; }
  int port() const { return port_; }
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  ServedTree& tree() { return tree_; }
  ChildProcess& process() { return process_; }
  std::string log() const { return read_text_file(log_file_); }
  // A record for this server with the chosen protocol and host, folder /.
  ServerRecord record(ServerProtocol protocol, const std::string& host = "127.0.0.1") const;

 private:
  TempDir work_{"nvfind-pureftpd"};
  ServedTree tree_;
  std::string unavailable_;
  std::string user_ = "nvtest";
  std::string password_;
  std::string log_file_;
  int port_ = 0;
  ChildProcess process_;
};

class TestPyFtpd {
 public:
  explicit TestPyFtpd(const std::optional<CertFiles>& tls);
  const std::string& unavailable() const { return unavailable_; }
  int port() const { return port_; }
  ServedTree& tree() { return tree_; }
  std::string log() const { return read_text_file(log_file_); }
  ServerRecord record(ServerProtocol protocol) const;
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }

 private:
  TempDir work_{"nvfind-pyftpd"};
  ServedTree tree_;
  std::string unavailable_;
  std::string user_ = "lister";
  std::string password_ = "list-pass";
  std::string log_file_;
  int port_ = 0;
  ChildProcess process_;
};

// A random text of hexadecimal digits.
std::string random_token(size_t length);

}  // namespace nv::testing
