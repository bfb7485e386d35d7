/*
 * Sets up real sshd, pure-ftpd and pyftpdlib servers for the tests. Each constructor checks what
 * the server needs, writes credentials and settings into a private work folder, picks a port,
 * starts the process and waits until it listens. A failed step leaves its reason in unavailable_,
 * so a test must look there before it uses anything else. record() then turns the chosen port and
 * user into what the client connects with. The process is the last member of each class and so is
 * stopped before its folders are removed.
 */
#include "test_servers.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>

namespace nv::testing {

namespace {

constexpr const char* kTestUserSecret = "/var/lib/nvfind-tests/password";

// Built from the path the compiler was given, so the source tree must still be there when the
// tests run; pyftpd_server.py is looked up beside this file.
std::string source_folder() { return std::filesystem::path(__FILE__).parent_path().string(); }

bool executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

std::string trim_line(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

// The length counts digits of four bits each, so 20 digits carry 80 random bits.
std::string random_token(size_t length) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device rd;
  std::string out;
  for (size_t i = 0; i < length; ++i) out.push_back(kHex[rd() % 16]);
  return out;
}

ServedTree::ServedTree() : dir_("nvfind-served") { ::chmod(dir_.path().c_str(), 0755); }

// Missing parent folders are created first, so a test can add "docs/report.pdf" straight away.
void ServedTree::add_file(const std::string& rel, const std::string& content) {
  const std::string path = dir_ / rel;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  write_text_file(path, content, 0644);
}

void ServedTree::add_folder(const std::string& rel) {
  // create_directories follows the umask, so the mode is set again afterwards, though only on the
  // last folder of the path.
  std::filesystem::create_directories(dir_ / rel);
  ::chmod((dir_ / rel).c_str(), 0755);
}

void ServedTree::add_link(const std::string& rel, const std::string& target) {
  // The target is stored as given and need not exist; a relative one counts from the link's
  // folder. The parent folder must already be there.
  std::filesystem::create_symlink(target, dir_ / rel);
}

TestSshd::TestSshd() {
  if (!executable("/usr/sbin/sshd")) {
    unavailable_ = "sshd is not installed (scripts/setup.sh installs openssh-server)";
    return;
  }
  if (!running_as_root()) {
    unavailable_ = "sshd must run as root to sign the test user in";
    return;
  }
  password_ = trim_line(read_text_file(kTestUserSecret));
  if (password_.empty()) {
    unavailable_ = "the test user is missing: run scripts/server_test_user.sh as root";
    return;
  }
  // sshd wants its privilege separation folder.
  ::mkdir("/run/sshd", 0755);
  // The folder is opened to other users because sshd reads authorized_keys with the rights of the
  // user who signs in.
  const std::string w = work_.path();
  ::chmod(w.c_str(), 0755);
  const std::string keygen_log = work_ / "keygen.log";
  // The order matters, since the third command reads the public key that the first one wrote. The
  // host key has no passphrase, as sshd starts with nobody to type one; the user key has one for
  // the passphrase tests. The fingerprint goes to a file of its own, so that nothing else is mixed
  // into the line parsed below.
  if (run_program({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", w + "/host_key"}, keygen_log) != 0 ||
      run_program({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", passphrase_, "-f", w + "/user_key"},
                  keygen_log) != 0 ||
      run_program({"/usr/bin/ssh-keygen", "-l", "-E", "sha256", "-f", w + "/host_key.pub"}, w + "/fingerprint") != 0) {
    unavailable_ = "ssh-keygen failed: " + read_text_file(keygen_log);
    return;
  }
  // "256 SHA256:xxxx comment (ED25519)"
  const std::string line = read_text_file(w + "/fingerprint");
  // From "256 SHA256:abc root@host (ED25519)" this keeps "SHA256:abc": the search starts at the
  // prefix and ends at the next space, the form the client's errors are compared with.
  const size_t start = line.find("SHA256:");
  fingerprint_ = line.substr(start, line.find(' ', start) - start);
  key_file_ = w + "/user_key";
  write_text_file(w + "/authorized_keys", read_text_file(w + "/user_key.pub"), 0644);

  port_ = free_port();
  log_file_ = w + "/sshd.log";
  // StrictModes is off because sshd would otherwise check the owner and mode of the key file and
  // the folders above it, and this one lies in a temporary folder. Keyboard-interactive sign-in is
  // off, so a password can only come by the password method. The tests count lines in the log that
  // need DEBUG1.
  write_text_file(w + "/sshd_config",
                  "ListenAddress 127.0.0.1:" + std::to_string(port_) + "\n" +
                      "HostKey " + w + "/host_key\n"
                      "PidFile none\n"
                      "AuthorizedKeysFile " + w + "/authorized_keys\n"
                      "StrictModes no\n"
                      "UsePAM no\n"
                      "PasswordAuthentication yes\n"
                      "KbdInteractiveAuthentication no\n"
                      "PubkeyAuthentication yes\n"
                      "PermitRootLogin no\n"
                      "AllowUsers " + user_ + "\n"
                      "Subsystem sftp internal-sftp\n"
                      "MaxStartups 100\n"
                      "LogLevel DEBUG1\n",
                  0600);
  // -D keeps sshd in the foreground, so the pid held here is the server's and not that of a parent
  // that exits at once. -e sends its log to stderr, which goes into log_file_.
  process_ = ChildProcess({"/usr/sbin/sshd", "-D", "-e", "-f", w + "/sshd_config"}, log_file_);
  if (!process_.started() || !wait_for_port(port_, std::chrono::seconds(10)))
    unavailable_ = "sshd did not start: " + log();
}

// The trusted fingerprint is left unset, so a test that wants to sign in must fill it in from
// fingerprint().
ServerRecord TestSshd::record() const {
  ServerRecord r;
  r.host = "127.0.0.1";
  r.user = user_;
  r.port = static_cast<std::uint16_t>(port_);
  r.protocol = ServerProtocol::Sftp;
  r.folder = "/";
  return r;
}

TestPureFtpd::TestPureFtpd(const std::optional<CertFiles>& tls) {
  if (!executable("/usr/sbin/pure-ftpd") || !executable("/usr/bin/pure-pw")) {
    unavailable_ = "pure-ftpd is not installed (scripts/setup.sh installs it)";
    return;
  }
  if (!running_as_root()) {
    unavailable_ = "pure-ftpd must run as root to switch to its virtual user";
    return;
  }
  const std::string w = work_.path();
  password_ = random_token(20);
  // pure-pw would hash with argon2id, which takes pure-ftpd seconds per
  // log-in; a SHA-512 crypt hash is what the tests need.
  write_text_file(w + "/pw", password_ + "\n", 0600);
  const std::string setup_log = w + "/setup.log";
  // The password comes from a file on stdin, so it does not show in the process list. -6 chooses
  // SHA-512 crypt.
  if (run_program({"/usr/bin/openssl", "passwd", "-6", "-stdin"}, w + "/hash", w + "/pw") != 0) {
    unavailable_ = "openssl passwd failed";
    return;
  }
  // The hash becomes one field of a colon-separated line, which a trailing newline would cut in
  // two.
  std::string hash = read_text_file(w + "/hash");
  while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) hash.pop_back();
  const passwd* nobody = ::getpwnam("nobody");
  const std::string uid = nobody ? std::to_string(nobody->pw_uid) : "65534";
  const std::string gid = nobody ? std::to_string(nobody->pw_gid) : "65534";
  // The virtual user is mapped to the system's unprivileged ids, which is why the served folder
  // must be readable by others. The "/./" after the home folder marks where the user's root
  // begins, so the client sees the served folder as "/".
  write_text_file(w + "/pureftpd.passwd", user_ + ":" + hash + ":" + uid + ":" + gid + "::" + tree_.path() +
                                              "/./::::::::::::\n",
                  0600);
  // The server reads only the compiled database, so it has to be built from the text file before
  // the start.
  if (run_program({"/usr/bin/pure-pw", "mkdb", w + "/pureftpd.pdb", "-f", w + "/pureftpd.passwd"}, setup_log) != 0) {
    unavailable_ = "pure-pw failed: " + read_text_file(setup_log);
    return;
  }
  port_ = free_port();
  log_file_ = w + "/pure-ftpd.log";
  // -E refuses anonymous users, -H skips host name lookups, -A confines users to their home and -p
  // gives the range for passive data connections. -u 1 lowers the smallest uid allowed to sign in.
  // Without -B the server stays in the foreground, as ChildProcess needs.
  std::vector<std::string> argv = {"/usr/sbin/pure-ftpd", "-S", "127.0.0.1," + std::to_string(port_), "-l",
                                   "puredb:" + w + "/pureftpd.pdb", "-u", "1", "-E", "-H", "-A", "-p", "40000:60000"};
  if (tls) {
    // -Y 1 offers TLS but still accepts plain sessions, so one server can take both kinds; -Y 0
    // turns TLS off. The file given must hold both the key and the chain.
    argv.insert(argv.end(), {"-Y", "1", "-2", tls->both_pem});
  } else {
    argv.insert(argv.end(), {"-Y", "0"});
  }
  process_ = ChildProcess(argv, log_file_);
  if (!process_.started() || !wait_for_port(port_, std::chrono::seconds(10)))
    unavailable_ = "pure-ftpd did not start: " + log();
}

// The host can be chosen so that a test can connect by a name or address that the certificate does
// or does not cover.
ServerRecord TestPureFtpd::record(ServerProtocol protocol, const std::string& host) const {
  ServerRecord r;
  r.host = host;
  r.user = user_;
  r.port = static_cast<std::uint16_t>(port_);
  r.protocol = protocol;
  r.folder = "/";
  return r;
}

TestPyFtpd::TestPyFtpd(const std::optional<CertFiles>& tls) {
  const std::string python = "/usr/bin/python3";
  const std::string w = work_.path();
  const std::string probe_log = w + "/probe.log";
  // Importing the modules is the check that they are installed. OpenSSL is asked for only when a
  // certificate is given, so plain FTP tests run without it.
  if (!executable(python) ||
      run_program({python, "-c", tls ? "import pyftpdlib, OpenSSL" : "import pyftpdlib"}, probe_log) != 0) {
    unavailable_ = "python3-pyftpdlib (and python3-openssl) are not installed";
    return;
  }
  port_ = free_port();
  log_file_ = w + "/pyftpd.log";
  // -u turns off Python's output buffering, so log() shows lines as soon as they are printed.
  std::vector<std::string> argv = {python, "-u", source_folder() + "/pyftpd_server.py",
                                   "--port", std::to_string(port_),
                                   "--root", tree_.path(),
                                   "--user", user_,
                                   "--password", password_,
                                   "--list-only"};
  if (tls) argv.insert(argv.end(), {"--cert", tls->both_pem});
  process_ = ChildProcess(argv, log_file_);
  if (!process_.started() || !wait_for_port(port_, std::chrono::seconds(15)))
    unavailable_ = "pyftpdlib did not start: " + log();
}

ServerRecord TestPyFtpd::record(ServerProtocol protocol) const {
  ServerRecord r;
  r.host = "127.0.0.1";
  r.user = user_;
  r.port = static_cast<std::uint16_t>(port_);
  r.protocol = protocol;
  r.folder = "/";
  return r;
}

}  // namespace nv::testing
