#include "core/scan/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "core/base/file_times.h"
#include "core/base/paths.h"
#include "core/base/unicode.h"
#include "core/scan/long_paths.h"
#include "core/rules/exclusion_matcher.h"

namespace nv {
namespace {

bool name_only_rule(const RulePattern& p) {
  switch (p.kind()) {
    case RuleKind::LiteralName:
    case RuleKind::ExactName:
    case RuleKind::All:
    case RuleKind::Suffix:
    case RuleKind::Prefix:
    case RuleKind::Substring:
    case RuleKind::NameWildcard:
    case RuleKind::NameRegex:
      return true;
    case RuleKind::ExactPath:
    case RuleKind::LiteralPath:
    case RuleKind::PathWildcard:
    case RuleKind::PathRegex:
      return false;
  }
  return false;
}

bool all_name_only(const std::vector<RulePattern>& rules) {
  for (const RulePattern& r : rules)
    if (!name_only_rule(r)) return false;
  return true;
}

bool has_any_rule(const ExclusionMatcher& m) {
  return !m.folder_rules.empty() || !m.file_rules.empty() || !m.include_only_rules.empty() ||
         !m.preset_folder_rules.empty() || !m.preset_file_rules.empty();
}

// The name as UTF-8; names are nearly always ASCII or valid already.
std::string name_text(const char* raw, size_t len) {
  std::string_view bytes(raw, len);
  return is_valid_utf8(bytes) ? std::string(bytes) : lossy_utf8(bytes);
}

// Reads the entries of an open folder with getdents64 into a buffer of the
// thread's own: no DIR stream, so none of the fstat and fcntl calls that
// fdopendir makes for every folder.
class FolderEntries {
 public:
  explicit FolderEntries(int fd) : fd_(fd) {
    thread_local std::unique_ptr<char[]> buffer(new char[kBufferBytes]);
    buf_ = buffer.get();
  }
  ~FolderEntries() { ::close(fd_); }
  FolderEntries(const FolderEntries&) = delete;
  FolderEntries& operator=(const FolderEntries&) = delete;

  int fd() const { return fd_; }

  // The next entry; nullptr at the end, or on an error with errno set
  // (errno is 0 at the end).
  const struct dirent64* next() {
    if (pos_ == end_) {
      errno = 0;
      ssize_t n = ::getdents64(fd_, buf_, kBufferBytes);
      if (n <= 0) return nullptr;
      pos_ = 0;
      end_ = static_cast<size_t>(n);
    }
    auto* e = reinterpret_cast<const struct dirent64*>(buf_ + pos_);
    pos_ += e->d_reclen;
    return e;
  }

 private:
  static constexpr size_t kBufferBytes = 64 * 1024;
  int fd_;
  char* buf_ = nullptr;
  size_t pos_ = 0, end_ = 0;
};

}  // namespace

bool file_tests_need_path(const ExclusionMatcher& m) {
  if (!m.folder_rules.empty() || !m.preset_folder_rules.empty()) return true;
  return !(all_name_only(m.file_rules) && all_name_only(m.preset_file_rules) && all_name_only(m.include_only_rules));
}

Result<std::vector<ListedChild>> list_folder(std::string_view path, const ExclusionMatcher& matcher,
                                             const IndexProgress& progress, NetworkMountsSource network) {
  return list_open_folder(-1, path, matcher, progress, network);
}

Result<std::vector<ListedChild>> list_open_folder(int fd, std::string_view path, const ExclusionMatcher& matcher,
                                                  const IndexProgress& progress, NetworkMountsSource network) {
  // Closed on every way out, read or not.
  struct Owned {
    int fd;
    ~Owned() {
      if (fd >= 0) ::close(fd);
    }
  } owned{fd};
  if (auto r = pause_wait(progress); !r) return fail(r.error());

  const std::string folder = name_text(path.data(), path.size());
  if (is_folder_excluded(matcher, last_path_component(folder), folder)) return std::vector<ListedChild>{};

  std::vector<ListedChild> rows;
  rows.reserve(64);
  const bool filtering = matcher.skip_hidden || matcher.skip_system || has_any_rule(matcher);
  const bool any_rule = has_any_rule(matcher);
  const bool file_path_needed = filtering && file_tests_need_path(matcher);

  // The path as given, bytes and all: a folder whose own name is not UTF-8 is
  // opened by its real name, not by the replaced text.
  const std::string raw_path(path);
  if (owned.fd < 0) {
    Result<int> opened = open_folder_at_any_length(raw_path);
    if (!opened) return fail(opened.error());
    owned.fd = *opened;
  }
  FolderEntries entries(std::exchange(owned.fd, -1));

  NetworkMounts mounts;  // fetched at the first child folder
  while (true) {
    if (auto r = pause_wait(progress); !r) return fail(r.error());
    const struct dirent64* e = entries.next();
    if (e == nullptr) {
      if (errno != 0) return fail(IoError::from_errno(errno, raw_path));
      break;
    }
    const char* raw = e->d_name;
    const size_t raw_len = std::char_traits<char>::length(raw);
    if (raw[0] == '.' && (raw_len == 1 || (raw_len == 2 && raw[1] == '.'))) continue;

    struct stat st;
    const bool have_meta = ::fstatat(entries.fd(), raw, &st, AT_SYMLINK_NOFOLLOW) == 0;
    // The kind as the folder reports it; file systems that do not report it
    // make us ask the entry itself, and that failing fails the listing.
    unsigned char kind = e->d_type;
    if (kind == DT_UNKNOWN) {
      if (!have_meta) return fail(IoError::from_errno(errno, join_path(raw_path, raw)));
      kind = S_ISDIR(st.st_mode) ? DT_DIR : (S_ISLNK(st.st_mode) ? DT_LNK : DT_REG);
    }
    // Our own reading of the metadata wins over the folder's word when both
    // exist (they agree unless the entry changed in between).
    const bool is_dir = have_meta ? S_ISDIR(st.st_mode) : kind == DT_DIR;
    const bool is_link = have_meta ? S_ISLNK(st.st_mode) : kind == DT_LNK;

    ListedChild row;
    if (is_valid_utf8(std::string_view(raw, raw_len))) {
      row.name.assign(raw, raw_len);
    } else {
      row.name = lossy_utf8(std::string_view(raw, raw_len));
      row.disk_name.assign(raw, raw_len);
    }
    if (filtering) {
      if (matcher.skip_hidden && !row.name.empty() && row.name[0] == '.') continue;
      if (any_rule) {
        if (is_dir) {
          if (is_folder_excluded(matcher, row.name, join_path(folder, row.name))) continue;
        } else if (file_path_needed) {
          if (is_file_excluded(matcher, row.name, join_path(folder, row.name))) continue;
        } else if (is_file_excluded(matcher, row.name, std::string_view())) {
          continue;
        }
      }
    }
    row.is_folder = is_dir ? 1 : 0;
    row.size = (is_dir || !have_meta) ? 0 : static_cast<std::uint64_t>(st.st_size);
    row.mtime = have_meta ? whole_seconds(st.st_mtim) : kMissingTime;
    if (is_dir && !is_link) {
      if (!mounts) mounts = network();
      row.descend = 1;
      if (mounts && !mounts->empty() && mounts->contains(join_path(raw_path, std::string_view(raw, raw_len))))
        row.descend = 0;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace nv
