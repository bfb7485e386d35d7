#include "core/content/content_file.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

namespace nv {
namespace {

// The mapping the calling thread is searching right now, for the SIGBUS
// handler. Initial-exec TLS is a plain offset from the thread pointer: safe to
// touch inside a signal handler.
struct BusGuard {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;  // page-rounded end of the mapping
  volatile sig_atomic_t hit = 0;
};
[[gnu::tls_model("initial-exec")]] thread_local BusGuard t_guard;

struct sigaction g_previous_bus_action;

std::function<void(const std::string&)> g_open_hook;

std::uintptr_t page_size() {
  static const std::uintptr_t size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  return size;
}

void on_bus_error(int sig, siginfo_t* info, void* context) {
  auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
  BusGuard& g = t_guard;
  if (g.end != 0 && addr >= g.begin && addr < g.end) {
    // The file was shortened under the mapping. Zero pages in place of the
    // rest let the search run to its end; its answer is then thrown away.
    std::uintptr_t page = addr & ~(page_size() - 1);
    void* r = mmap(reinterpret_cast<void*>(page), g.end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                   -1, 0);
    if (r != MAP_FAILED) {
      g.hit = 1;
      return;
    }
  }
  // Not ours: hand it on to whoever was there before us.
  const struct sigaction& prev = g_previous_bus_action;
  if ((prev.sa_flags & SA_SIGINFO) && prev.sa_sigaction != nullptr) {
    prev.sa_sigaction(sig, info, context);
    return;
  }
  if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN && prev.sa_handler != nullptr) {
    prev.sa_handler(sig);
    return;
  }
  // Default action: restore it; the faulting access repeats and ends the process.
  signal(SIGBUS, SIG_DFL);
}

void install_bus_handler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &g_previous_bus_action);
  });
}

// Arms the guard for one mapping on this thread while it lives.
class GuardScope {
 public:
  GuardScope(const void* data, std::size_t size) {
    t_guard.hit = 0;
    t_guard.begin = reinterpret_cast<std::uintptr_t>(data);
    std::uintptr_t ps = page_size();
    t_guard.end = t_guard.begin + ((size + ps - 1) & ~(ps - 1));
  }
  ~GuardScope() { t_guard.begin = t_guard.end = 0; }
  bool hit() const { return t_guard.hit != 0; }
};

// A content search's way into a file: the test hook, the regular-file open,
// the size limit.
Result<RegularFile> open_for_content(const std::string& path) {
  if (g_open_hook) g_open_hook(path);
  auto file = RegularFile::open(path);
  if (!file) return fail(file.error());
  if (file->size() > static_cast<std::uint64_t>(kMaxContentFileBytes))
    return fail(IoError::invalid_data(kContentFileTooLarge));
  return file;
}

// The buffer a search thread reads pieces into, kept for the thread's life:
// the overlap carried from the piece before, then one piece.
std::span<char> read_buffer(std::size_t carry) {
  thread_local std::unique_ptr<char[]> buffer;
  thread_local std::size_t capacity = 0;
  const std::size_t wanted = carry + kContentReadBytes;
  if (wanted > capacity) {
    buffer = std::make_unique_for_overwrite<char[]>(wanted);
    capacity = wanted;
  }
  return {buffer.get(), capacity};
}

// Reads up to `want` bytes at the file's position into `out`, fewer only at
// the end of the file.
Result<std::size_t> read_piece(int fd, char* out, std::size_t want, const std::string& path) {
  std::size_t have = 0;
  while (have < want) {
    const ssize_t got = ::read(fd, out + have, want - have);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(IoError::from_errno(errno, path));
    }
    have += static_cast<std::size_t>(got);
  }
  return have;
}

// Tests the patterns not found yet on `bytes`; true when all are found.
bool test_patterns(std::string_view bytes, std::span<const ContentPattern> patterns,
                   std::vector<std::uint8_t>& found) {
  bool all = true;
  for (std::size_t k = 0; k < patterns.size(); ++k) {
    if (found[k] == 0 && patterns[k].found_in(bytes)) found[k] = 1;
    all = all && found[k] != 0;
  }
  return all;
}

// The streamed search of a file whose patterns all have a known longest match.
Result<void> search_streamed(const RegularFile& file, const std::string& path,
                             std::span<const ContentPattern> patterns, std::vector<std::uint8_t>& found,
                             const ContentCancel& cancelled) {
  std::uint64_t longest = 1;
  for (const ContentPattern& p : patterns) longest = std::max(longest, p.max_match_bytes);
  const std::uint64_t size = file.size();
  if (size == 0) {
    test_patterns({}, patterns, found);
    return {};
  }
  const auto overlap = static_cast<std::size_t>(std::min<std::uint64_t>(longest - 1, size));
  const std::span<char> buffer = read_buffer(overlap);
  std::size_t carry = 0;
  for (std::uint64_t offset = 0; offset < size;) {
    if (offset % kContentBlockBytes == 0 && cancelled && cancelled()) return fail(IoError::cancelled());
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kContentReadBytes, size - offset));
    auto got = read_piece(file.fd(), buffer.data() + carry, want, path);
    if (!got) return fail(got.error());
    const std::size_t held = carry + *got;
    if (test_patterns({buffer.data(), held}, patterns, found)) return {};
    if (*got < want) break;  // the file is shorter now than fstat() said
    offset += *got;
    carry = std::min(overlap, held);
    std::memmove(buffer.data(), buffer.data() + held - carry, carry);
  }
  return {};
}

}  // namespace

void set_content_open_hook(std::function<void(const std::string&)> hook) { g_open_hook = std::move(hook); }

Result<MappedFile> MappedFile::open(const std::string& path) {
  auto file = open_for_content(path);
  if (!file) return fail(file.error());
  return map(*file, path);
}

Result<MappedFile> MappedFile::map(const RegularFile& file, const std::string& path) {
  const auto size = static_cast<std::size_t>(file.size());
  if (size == 0) return MappedFile(nullptr, 0);
  void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.fd(), 0);
  const int err = errno;
  // The mapping keeps the file; the caller closes the descriptor.
  if (data == MAP_FAILED) return fail(IoError::from_errno(err, path));
  madvise(data, size, MADV_SEQUENTIAL);
  return MappedFile(data, size);
}

MappedFile::MappedFile(MappedFile&& other) noexcept : data_(other.data_), size_(other.size_) {
  other.data_ = nullptr;
  other.size_ = 0;
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    release();
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

MappedFile::~MappedFile() { release(); }

void MappedFile::release() {
  if (data_ != nullptr) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

Result<bool> search_mapped_file(const MappedFile& file, const ContentPattern& pattern, const ContentCancel& cancelled) {
  auto is_cancelled = [&] { return cancelled && cancelled(); };
  std::string_view bytes = file.bytes();
  if (bytes.empty()) {
    if (is_cancelled()) return fail(IoError::cancelled());
    return pattern.found_in(bytes);  // an expression may match the empty text
  }
  install_bus_handler();
  GuardScope guard(bytes.data(), bytes.size());
  bool found = false;
  std::uint64_t longest = pattern.max_match_bytes;
  if (longest == 0) {
    if (is_cancelled()) return fail(IoError::cancelled());
    found = pattern.found_in(bytes);
  } else {
    // Each block also looks at the first bytes of the next one, so that a
    // match starting in this block is seen whole; no match is longer.
    std::size_t overlap = static_cast<std::size_t>(longest - 1);
    for (std::size_t start = 0; start < bytes.size() && !found; start += kContentBlockBytes) {
      if (is_cancelled()) return fail(IoError::cancelled());
      std::size_t len = std::min(bytes.size() - start, kContentBlockBytes + overlap);
      found = pattern.found_in(bytes.substr(start, len));
    }
  }
  if (guard.hit()) return fail(IoError::invalid_data(kFileChanged));
  return found;
}

Result<void> find_in_file(const std::string& path, std::span<const ContentPattern> patterns,
                          std::vector<std::uint8_t>& found, const ContentCancel& cancelled) {
  found.assign(patterns.size(), 0);
  if (cancelled && cancelled()) return fail(IoError::cancelled());
  auto file = open_for_content(path);
  if (!file) return fail(file.error());
  const bool unbounded =
      std::any_of(patterns.begin(), patterns.end(), [](const ContentPattern& p) { return p.max_match_bytes == 0; });
  if (!unbounded) return search_streamed(*file, path, patterns, found, cancelled);
  auto mapped = MappedFile::map(*file, path);
  if (!mapped) return fail(mapped.error());
  for (std::size_t k = 0; k < patterns.size(); ++k) {
    auto hit = search_mapped_file(*mapped, patterns[k], cancelled);
    if (!hit) return fail(hit.error());
    found[k] = *hit ? 1 : 0;
  }
  return {};
}

Result<bool> file_contains(const std::string& path, const ContentPattern& pattern, const ContentCancel& cancelled) {
  std::vector<std::uint8_t> found;
  auto searched = find_in_file(path, std::span<const ContentPattern>(&pattern, 1), found, cancelled);
  if (!searched) return fail(searched.error());
  return found[0] != 0;
}

}  // namespace nv
