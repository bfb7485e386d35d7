#include "core/jobs/server_listing.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/base/paths.h"
#include "core/base/translate.h"
#include "core/base/unicode.h"
#include "core/remote/connect_server.h"
#include "core/remote/server_credentials.h"
#include "core/remote/server_errors.h"
#include "core/scan/folder_diff.h"
#include "core/scan/server_merge.h"

namespace nv {

namespace {

// Folders whose server path holds this many "/" are listed but not entered
// (a server can make its tree endless with links the listing cannot tell).
constexpr std::size_t kMaxPathSlashes = 4096;

struct QueuedFolder {
  std::int64_t row = -1;  // the folder's own row in items; -1 for the server folder
  std::string path;       // its absolute path on the server, as the server spells it
};

// The state one listing shares among its workers, behind `mu`.
struct RemoteListing {
  std::mutex mu;
  std::condition_variable wake;
  std::optional<RemoteError> last_error;
  std::vector<ListedServerItem> items;
  std::uint64_t failed_folders = 0;
  bool root_listed = false;
  bool memory_stop = false;
  std::deque<QueuedFolder> queue;
  std::uint64_t busy = 0;     // taken from the queue, not yet finished
  std::uint64_t workers = 0;  // worker threads alive (or about to start)
  std::uint64_t name_bytes = 0;
  // Copies of items.size() and name_bytes for the memory test of listings in
  // flight, which runs without the mutex.
  std::atomic<std::uint64_t> filed_rows{0};
  std::atomic<std::uint64_t> filed_name_bytes{0};
  bool stop = false;
  std::vector<std::thread> threads;  // every worker thread started; joined at the end
};

// What every worker reads and nobody changes.
struct ListingContext {
  std::string address;  // scheme, user, host, port: the start of every full text
  ServerRecord record;
  const ExclusionMatcher* matcher = nullptr;
  IndexProgress* progress = nullptr;
  RemoteOptions options;
  std::optional<std::string> secret;
  ServerConnector connect;
  std::uint64_t memory_estimate = 0;  // S, before connecting
  std::uint64_t entry_total = 0;      // R, before connecting
};

bool should_end(const IndexProgress& p) { return p.stop.load() || p.end_scan.load(); }

// The memory budget of a listing: half the limit, or all but 256 MiB of it
// when that is more; 0 turns the test off. `in_flight`: what the folder
// listings under way hold (ListingMemory).
bool over_budget(const ListingContext& c, std::uint64_t rows, std::uint64_t name_bytes, std::uint64_t in_flight = 0) {
  const std::uint64_t limit = c.progress->memory_limit.load();
  if (limit == 0) return false;
  const std::uint64_t reserve = 268435456;
  const std::uint64_t budget = std::max(limit / 2, limit > reserve ? limit - reserve : 0);
  return c.memory_estimate + 24 * c.entry_total + 72 * rows + 2 * name_bytes + in_flight > budget;
}

// Ends the listing at the memory budget. REQUIRES: l.mu held.
void stop_at_memory_budget(RemoteListing& l, const ListingContext& c) {
  c.progress->memory_limit_reached = true;
  l.stop = true;
  l.memory_stop = true;
}

void remote_listing_thread(RemoteListing& l, const ListingContext& c);

// Files one listed folder's entries as rows and queues its subfolders.
// REQUIRES: l.mu held.
void file_rows(RemoteListing& l, const ListingContext& c, const QueuedFolder& folder,
               std::vector<RemoteEntry>& entries) {
  const ExclusionMatcher& m = *c.matcher;
  for (RemoteEntry& e : entries) {
    if (m.skip_hidden && !e.name.empty() && e.name.front() == '.') continue;
    std::string path = join_path(folder.path, e.name);
    const std::string full = c.address + path;
    const bool excluded = e.is_dir ? is_folder_excluded(m, e.name, full) : is_file_excluded(m, e.name, full);
    if (excluded) continue;
    l.name_bytes += e.name.size();
    ListedServerItem row;
    // The index holds UTF-8; the queue keeps the server's own bytes to ask for.
    row.name = is_valid_utf8(e.name) ? std::move(e.name) : lossy_utf8(e.name);
    row.size = e.is_dir ? 0 : e.size;
    row.mtime = e.mtime;
    row.is_dir = e.is_dir ? 1 : 0;
    row.enterable = e.is_dir && !e.is_link &&
                    static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')) < kMaxPathSlashes;
    row.parent = folder.row;
    l.items.push_back(std::move(row));
    if (l.items.back().enterable)
      l.queue.push_back({static_cast<std::int64_t>(l.items.size() - 1), std::move(path)});
  }
  c.progress->done = l.items.size();
  l.filed_rows = l.items.size();
  l.filed_name_bytes = l.name_bytes;
  if (over_budget(c, l.items.size(), l.name_bytes)) stop_at_memory_budget(l, c);
}

// One worker: takes folders from the queue until nothing is left, the
// listing stops, or its connection fails. Owns `source` and drops it at the end.
void remote_list_worker(RemoteListing& l, const ListingContext& c, RemoteSourceBox source) {
  IndexProgress& p = *c.progress;
  std::unique_lock lk(l.mu);
  for (;;) {
    if (l.stop) break;
    if (l.queue.empty()) {
      if (l.busy == 0) break;
      l.wake.wait(lk);
      continue;
    }
    QueuedFolder folder = std::move(l.queue.front());
    l.queue.pop_front();
    ++l.busy;
    lk.unlock();

    (void)pause_wait(p);  // a stop is told by should_end
    if (should_end(p) || p.memory_limit_reached.load()) {
      lk.lock();
      --l.busy;
      l.queue.push_front(std::move(folder));
      l.stop = true;
      --l.workers;
      l.wake.notify_all();
      return;
    }
    publish_current_folder(p, c.address + folder.path);
    auto listed = source->list_remote_folder(folder.path);

    lk.lock();
    --l.busy;
    const bool root = folder.row < 0;
    const auto& memory = c.options.listing.memory;
    if (!listed && memory && memory->refused()) {
      // The listings in flight reached the budget: a memory stop, as when
      // filed rows reach it; the folder waits, never counted as failed.
      l.queue.push_front(std::move(folder));
      stop_at_memory_budget(l, c);
      --l.workers;
      l.wake.notify_all();
      return;
    }
    if (!listed && (listed.error().code != RemoteErrorCode::NotReadable || root)) {
      // The connection may be gone: this worker ends, the folder is missing.
      ++l.failed_folders;
      l.last_error = listed.error();
      --l.workers;
      l.wake.notify_all();
      return;
    }
    if (listed) {
      if (root) {
        l.root_listed = true;
      } else {
        l.items[static_cast<std::size_t>(folder.row)].listed = 1;
      }
      file_rows(l, c, folder, *listed);
    }
    const std::uint64_t most = std::max<std::uint64_t>(c.options.max_connections, 1);
    if (!l.stop && l.queue.size() > l.workers && l.workers < most) {
      ++l.workers;
      try {
        l.threads.emplace_back(remote_listing_thread, std::ref(l), std::cref(c));
      } catch (const std::system_error&) {
        --l.workers;  // the listing goes on with the workers it has
      }
    }
    l.wake.notify_all();
  }
  --l.workers;
  l.wake.notify_all();
}

// A further worker: its own connection, then the common loop.
void remote_listing_thread(RemoteListing& l, const ListingContext& c) {
  auto source = c.connect(c.record, c.secret, c.options);
  if (!source) {
    std::lock_guard lk(l.mu);
    --l.workers;
    l.wake.notify_all();
    return;
  }
  remote_list_worker(l, c, std::move(*source));
}

// The live root entry named exactly `source`, made when missing; nullopt when
// the name cannot be stored.
std::optional<EntryId> server_root_entry(const SharedIndex& index, std::string_view source) {
  auto w = index->write();
  IndexStore& store = *w;
  for (EntryId root : store.roots()) {
    if (store.record(root).removed == 0 && store.name(root) == source) return root;
  }
  const EntryId id = static_cast<EntryId>(store.entry_total());
  // A root without its name would make the listing below it look like local
  // paths, which Open, Copy, Move and Delete would act on: never insert one.
  if (!store.insert_entry(id, source, kNoEntry, /*is_folder=*/true, 0, kMissingTime, /*ascii_fast_path=*/false))
    return std::nullopt;
  return id;
}

}  // namespace

void record_server_failure(IndexProgress& progress, std::string_view source, const RemoteError& error) {
  progress.problem_texts.lock()->push_back(std::string(source) + " (" + remote_error_message(error) + ")");
  progress.problem_count.fetch_add(1);
  set_server_error(source, error);
}

RemoteOptions remote_options(const ServerListLimits& limits) {
  RemoteOptions options;
  options.max_connections = limits.connections;
  options.max_file_bytes = limits.max_file_bytes;
  options.timeout = limits.time_limit;
  return options;
}

bool index_server(const SharedIndex& index, IndexProgress& progress, const ExclusionMatcher& matcher,
                  std::string_view source, const RemoteOptions& options, const ServerConnector& connect) {
  if (is_folder_excluded(matcher, last_path_component(source), source)) return false;
  auto record = parse_server_path(source);
  if (!record) {
    record_server_failure(progress, source, RemoteError::server_error(translate_format("not a server address", {})));
    return false;
  }
  auto root_id = server_root_entry(index, source);
  if (!root_id) {
    record_server_failure(progress, source,
                          RemoteError::server_error(translate_format("the index has no room for this server", {})));
    return false;
  }
  auto secret = server_credentials(*record);
  if (!secret) {
    record_server_failure(progress, source, secret.error());
    return false;
  }

  RemoteListing l;
  ListingContext c;
  c.address = server_address_text(*record);
  c.record = *record;
  c.matcher = &matcher;
  c.progress = &progress;
  c.options = options;
  c.secret = *secret;
  c.connect = connect ? connect : ServerConnector(connect_server);
  {
    auto r = index->read();
    c.memory_estimate = r->index_memory_estimate();
    c.entry_total = r->entry_total();
  }
  // What folder listings hold while they arrive counts against the budget
  // too: one folder the server never ends would otherwise pass it unseen.
  c.options.listing.memory = std::make_shared<ListingMemory>([&l, &c](std::uint64_t in_flight) {
    return !over_budget(c, l.filed_rows.load(), l.filed_name_bytes.load(), in_flight);
  });
  auto first = c.connect(c.record, c.secret, c.options);
  if (!first) {
    record_server_failure(progress, source, first.error());
    return false;
  }

  l.queue.push_back({-1, record->folder});
  l.workers = 1;
  {
    std::unique_lock lk(l.mu);
    try {
      l.threads.emplace_back(
          [&l, &c](RemoteSourceBox s) { remote_list_worker(l, c, std::move(s)); }, std::move(*first));
    } catch (const std::system_error& e) {
      lk.unlock();
      record_server_failure(progress, source, RemoteError::server_error(e.what()));
      return false;
    }
    l.wake.wait(lk, [&] { return l.workers == 0; });
  }
  // No worker is alive to start another, so the list no longer grows.
  for (std::thread& t : l.threads) t.join();

  const std::uint64_t missing = l.failed_folders + l.queue.size();
  const bool cut_short = l.stop || l.memory_stop || progress.stop.load() || progress.end_scan.load() ||
                         progress.memory_limit_reached.load();
  if (!l.root_listed && l.last_error) {
    // The server folder itself could not be listed: the server is offline
    // for this listing, as when it could not be reached.
    record_server_failure(progress, source, *l.last_error);
  } else if (l.last_error) {
    set_server_error(source, *l.last_error);
  } else {
    clear_server_error(source);
  }
  if (progress.stop.load()) return false;

  {
    auto w = index->write();
    IndexStore& store = *w;
    if (*root_id >= store.entry_total() || store.record(*root_id).removed != 0) return false;
    FolderDiff diff = merge_server_listing(store, *root_id, l.items, l.root_listed);
    std::vector<FolderDiff> diffs;
    if (!diff.empty()) diffs.push_back(std::move(diff));
    const std::uint64_t changes = diffs.empty() ? 0 : apply_folder_diffs(store, std::move(diffs));
    progress.count = store.live_count();
    if (changes != 0) progress.index_changed = true;
    // A server folder that failed was counted when it was recorded above.
    if (l.root_listed || !l.last_error) progress.problem_count.fetch_add(missing);
  }
  return l.root_listed && missing == 0 && !cut_short;
}

std::uint64_t refresh_servers(const SharedIndex& index, IndexProgress& progress, const ExclusionMatcher& matcher,
                              std::span<const std::string> sources, const RemoteOptions& options,
                              const ServerConnector& connect) {
  auto measure = [&] {
    auto r = index->read();
    return r->entry_total() + r->removed_count();
  };
  const std::uint64_t before = measure();
  for (const std::string& source : sources) {
    (void)pause_wait(progress);  // a stop is told by should_end
    if (should_end(progress)) break;
    progress.current_folder.set(source);
    if (index_server(index, progress, matcher, source, options, connect) && !progress.stop.load())
      progress.completed_sources.lock()->push_back(source);
  }
  const std::uint64_t after = measure();
  return after > before ? after - before : 0;
}

}  // namespace nv
