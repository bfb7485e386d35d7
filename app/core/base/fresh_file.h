#pragma once
// The temporary file every file the program replaces goes through (index.bin,
// its side files, the settings file).
//
// A FreshFile is created afresh: a stale file of the same name (left by a
// crashed run) is unlinked first, then the name is opened with
// O_CREAT|O_EXCL|O_NOFOLLOW, so a symbolic link or a file planted there by
// someone else is never written through. commit() forces the data to disk,
// closes the file and renames it over the final name; a FreshFile that is
// destroyed without a successful commit (a failed or cancelled write) closes
// and removes its temporary, so no partial file is ever left behind.
//
// One thread owns a FreshFile; different temporaries may be written from
// different threads at once.

#include <string>
#include <string_view>

#include "core/base/paths.h"  // parent_folder, the folder create_folders is given
#include "core/base/result.h"

namespace nv {

// Writes all of `bytes` to `fd`, going on after a short write or EINTR; a
// write that takes nothing is write_zero. `path` names the file in an error
// (none: the bare system text).
Result<void> write_whole(int fd, std::string_view bytes, const std::string& path = {});

class FreshFile {
 public:
  // Creates `temp_path` (mode 0666 before the umask) for writing.
  static Result<FreshFile> create(std::string temp_path);

  FreshFile(FreshFile&& o) noexcept;
  FreshFile& operator=(FreshFile&&) = delete;
  FreshFile(const FreshFile&) = delete;
  ~FreshFile();

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Writes all of `bytes` at the current position ("failed to write whole
  // buffer" when the file takes none).
  Result<void> write_all(std::string_view bytes);

  // fsync, close, rename over `final_path`, then a best-effort sync of the
  // folder. On failure the temporary is removed and the final file is left as
  // it was.
  Result<void> commit(const std::string& final_path);

 private:
  FreshFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  void abandon();

  std::string path_;
  int fd_ = -1;
  bool done_ = false;
};

// Writes `bytes` to a FreshFile at `temp_path` and commits it over `final_path`.
Result<void> replace_through_temp(const std::string& temp_path, const std::string& final_path,
                                  std::string_view bytes);

// Removes from `folder` the temporaries that runs which have ended (killed or
// crashed while writing) left behind: regular files named `prefix`, a process
// id, then, when `with_counter`, "-" and a writer's counter, then `suffix`,
// whose process id is not ours and no longer names a process. A running
// process's temporaries (it may be writing them right now) and every other
// name are left alone. Failures are ignored: the sweep tidies up, no write
// depends on it.
void remove_stale_temporaries(const std::string& folder, std::string_view prefix, std::string_view suffix,
                              bool with_counter);

// Creates `folder` with every missing parent (mode 0777 before the umask); an
// existing folder is success.
Result<void> create_folders(const std::string& folder);

}  // namespace nv
