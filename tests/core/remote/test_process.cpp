/*
 * Starts the programs that the tests need, follows their descendants through /proc and makes sure
 * they end. A ChildProcess owns one long-running child in its own process group, and signals go
 * both to that group and to every descendant found by parent links, so a child that moved to
 * another group is reached too. run_program instead waits for a short tool to finish. The port
 * helpers pick a port and then watch the kernel's table until the server listens on it.
 */
#include "test_process.h"

#include "support/spawn.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>
#include <utility>

namespace nv::testing {

namespace {

// Both output streams append to one file, so several programs run in turn can share a log.
pid_t spawn(const std::vector<std::string>& argv, const std::string& log_file,
            const std::map<std::string, std::string>& env, const std::string& stdin_file, bool own_group) {
  return spawn_process({argv, env, stdin_file, log_file, log_file, /*append=*/true, own_group});
}

// Every process whose parent chain leads to `root` (root included).
std::set<pid_t> descendants(pid_t root) {
  std::map<pid_t, pid_t> parent;
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      char* end = nullptr;
      long pid = std::strtol(e->d_name, &end, 10);
      if (*end != '\0' || pid <= 0) continue;
      std::string stat = read_text_file("/proc/" + std::string(e->d_name) + "/stat");
      // The program name stands in parentheses and may itself hold spaces or ")", so the fields
      // are counted from the last one. In "7 (a) b) S 12" the parent's id starts four characters
      // after it. A process that has vanished reads as empty text and is skipped.
      size_t close = stat.rfind(')');
      if (close == std::string::npos || close + 4 >= stat.size()) continue;
      long ppid = std::strtol(stat.c_str() + close + 4, nullptr, 10);
      parent[static_cast<pid_t>(pid)] = static_cast<pid_t>(ppid);
    }
    closedir(d);
  }
  std::set<pid_t> out{root};
  bool grew = true;
  // The map is ordered by pid, so a child with a lower pid than its parent is passed before the
  // parent is in the set. Passes repeat until one adds nothing.
  while (grew) {
    grew = false;
    for (const auto& [pid, ppid] : parent)
      if (out.count(ppid) && !out.count(pid)) grew = out.insert(pid).second;
  }
  return out;
}

void signal_tree(pid_t root, int sig) {
  ::kill(-root, sig);
  for (pid_t p : descendants(root)) ::kill(p, sig);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& log_file,
                           const std::map<std::string, std::string>& env, const std::string& stdin_file)
    : pid_(spawn(argv, log_file, env, stdin_file, /*own_group=*/true)) {}

ChildProcess::~ChildProcess() { stop(); }

// The source is left with -1, so its destructor signals nothing and the child has one owner.
ChildProcess::ChildProcess(ChildProcess&& o) noexcept
    : pid_(std::exchange(o.pid_, -1)), reaped_(std::exchange(o.reaped_, false)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& o) noexcept {
  if (this != &o) {
    // The child held so far must end first, or its pid would be lost while it still runs.
    stop();
    pid_ = std::exchange(o.pid_, -1);
    reaped_ = std::exchange(o.reaped_, false);
  }
  return *this;
}

void ChildProcess::freeze() {
  // Without a child pid_ is -1, and negating it for the group signal would name process 1.
  if (pid_ > 0) signal_tree(pid_, SIGSTOP);
}

void ChildProcess::thaw() {
  if (pid_ > 0) signal_tree(pid_, SIGCONT);
}

void ChildProcess::stop() {
  if (pid_ <= 0 || reaped_) return;
  // Taken before any signal: once the child dies, its children get another parent and can no
  // longer be traced to it.
  const std::set<pid_t> tree = descendants(pid_);
  // A stopped process does not act on SIGTERM until it is resumed, so a frozen server has to be
  // continued first.
  for (pid_t p : tree) ::kill(p, SIGCONT);
  ::kill(-pid_, SIGTERM);
  for (pid_t p : tree) ::kill(p, SIGTERM);
  // wait_exit also returns -1 for a child that a signal ended, so reaped_ tells that case from a
  // timeout.
  if (wait_exit(std::chrono::milliseconds(2000)) < 0 && !reaped_) {
    ::kill(-pid_, SIGKILL);
    for (pid_t p : descendants(pid_)) ::kill(p, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
  }
  // Children the server forked and left behind.
  ::kill(-pid_, SIGKILL);
  for (pid_t p : tree) ::kill(p, SIGKILL);
}

// Polls every 20 ms without blocking. A result of -1 can mean no child, one already reaped, a
// timeout or an end by signal; after a timeout the child is still there to be waited for.
int ChildProcess::wait_exit(std::chrono::milliseconds limit) {
  if (pid_ <= 0 || reaped_) return -1;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int run_program(const std::vector<std::string>& argv, const std::string& log_file, const std::string& stdin_file,
                const std::map<std::string, std::string>& env) {
  pid_t pid = spawn(argv, log_file, env, stdin_file, /*own_group=*/false);
  if (pid <= 0) return -1;
  return wait_process(pid);
}

// Port 0 lets the kernel choose, and getsockname reads the choice back. The socket is closed
// before returning, so the port is not reserved and should be used soon.
int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

bool wait_for_port(int port, std::chrono::milliseconds limit) {
  // Read from the kernel's table rather than by connecting: a test connection
  // would show in the server's log as a client.
  char local[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    std::string table = read_text_file("/proc/net/tcp");
    size_t pos = 0;
    while ((pos = table.find(local, pos)) != std::string::npos) {
      // "sl local_address rem_address st": the state follows the remote address.
      size_t st = table.find(' ', table.find(' ', pos) + 1);
      // 0A is the listening state. The same text may also stand as the remote address of a
      // client's row, so a mismatch moves on to the next find.
      if (st != std::string::npos && table.compare(st + 1, 2, "0A") == 0) return true;
      ++pos;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return false;
}

std::string read_text_file(const std::string& path) {
  // Plain reads: files under /proc vanish with their process mid-read, and a
  // stream would throw then.
  std::string out;
  // A file that cannot be opened gives empty text, the same as an empty file, and callers such as
  // descendants rely on that.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

void write_text_file(const std::string& path, const std::string& text, unsigned mode) {
  {
    // The inner block closes the stream, so the text is on file before the mode is set. chmod sets
    // the exact mode whatever the umask.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  ::chmod(path.c_str(), mode);
}

bool running_as_root() { return ::geteuid() == 0; }

}  // namespace nv::testing
