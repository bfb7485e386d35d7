/*
 * Starts programs with posix_spawn and collects their exit status. The two public starters share
 * one internal spawn and differ in whether PATH is searched and which text leads an error. A
 * successful start yields a pid that must still be reaped, through wait_for_child or
 * reap_in_background; start_own_program arranges that itself.
 */
#include "core/base/process_spawn.h"

#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace nv {

namespace {

// Owns the file actions of one start.
class SpawnActions {
 public:
  SpawnActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
  ~SpawnActions() {
    // Only an initialised object may be destroyed, so a failed init skips this.
    if (ok_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ok_ = false;
};

void wait_for(pid_t pid) { (void)wait_for_child(pid); }

// `context` leads the error's message when not empty.
Result<pid_t> spawn(const std::string& path, const std::vector<std::string>& args, const std::string& argv0,
                    bool search_path, const std::string& context) {
  SpawnActions actions;
  if (!actions.ok()) return fail(IoError::other("cannot prepare the program's start"));
  // Descriptors from 3 up are closed in the child, close-on-exec or not.
  if (int err = posix_spawn_file_actions_addclosefrom_np(actions.get(), 3); err != 0)
    return fail(IoError::from_errno(err, context));

  // texts owns the strings and argv points into them, so texts must be complete before the first
  // pointer is taken. One argument gives two texts and three argv entries, the last being the null
  // that ends the list.
  std::vector<std::string> texts;
  texts.reserve(args.size() + 1);
  texts.push_back(argv0.empty() ? path : argv0);
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(texts.size() + 1);
  for (std::string& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int err = search_path ? ::posix_spawnp(&pid, path.c_str(), actions.get(), nullptr, argv.data(), environ)
                              : ::posix_spawn(&pid, path.c_str(), actions.get(), nullptr, argv.data(), environ);
  // posix_spawn returns the error number itself and need not set errno.
  if (err != 0) return fail(IoError::from_errno(err, context));
  return pid;
}

}  // namespace

Result<pid_t> spawn_program(const std::string& path, const std::vector<std::string>& args, const std::string& argv0) {
  return spawn(path, args, argv0, /*search_path=*/false, path);
}

Result<pid_t> spawn_program_on_path(const std::string& program, const std::vector<std::string>& args) {
  return spawn(program, args, {}, /*search_path=*/true, {});
}

Result<int> wait_for_child(pid_t pid) {
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, 0) == pid) return status;
    // A signal only interrupts the wait, so it is resumed; another error, such as ECHILD for a
    // child already reaped, ends it.
    if (errno != EINTR) return fail(IoError::from_errno(errno));
  }
}

void reap_in_background(pid_t pid) {
  // waitpid reads 0 and negative values as a process group or any child, which could take another
  // waiter's status.
  if (pid <= 0) return;
  try {
    std::thread([pid] { wait_for(pid); }).detach();
  } catch (const std::system_error&) {
    // Without a thread the only way not to leave a zombie is to wait here.
    wait_for(pid);
  }
}

Result<std::string> own_executable_path() {
  std::string buffer(4096, '\0');
  for (;;) {
    const ssize_t n = ::readlink(kOwnExecutableLink, buffer.data(), buffer.size());
    if (n < 0) return fail(IoError::from_errno(errno, kOwnExecutableLink));
    // readlink cuts a long target silently, so a completely filled buffer may be incomplete: 4096
    // bytes returned means another try with 8192.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

Result<pid_t> start_own_program() {
  // Argument 0 is the file's own name, as if it had been started by it.
  Result<std::string> path = own_executable_path();
  if (!path) return fail(path.error());
  Result<pid_t> child = spawn_program(kOwnExecutableLink, {}, *path);
  if (child) reap_in_background(*child);
  return child;
}

}  // namespace nv
