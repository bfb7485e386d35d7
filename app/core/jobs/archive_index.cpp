/*
 * Finds the archives that still need listing, reads them in parallel batches and adds their
 * members to the index as children. Each batch passes through three stages: pool threads fill one
 * result slot per file, the calling thread turns the listings into diffs, and the write lock is
 * taken to test memory and merge. The progress record carries the stop signals in and the counters
 * out.
 */
#include "core/jobs/archive_index.h"


#include <algorithm>
#include <optional>
#include <variant>
#include <vector>

#include "core/archive/archive_kind.h"
#include "core/archive/archive_listing.h"
#include "core/base/parallel_blocks.h"
#include "core/base/thread_pool.h"
#include "core/index/entry_names.h"
#include "core/index/entry_walks.h"
#include "core/scan/member_diff.h"

namespace nv {

static_assert(kMissingMemberTime == kMissingTime, "members carry their missing time into entries unchanged");

namespace {

// Holds its own copy of the path, so the file can be read after the read lock is gone.
struct Candidate {
  EntryId id;
  std::string path;
};

// What became of one candidate: nothing read (stopped first), or the listing.
using BatchResult = std::optional<ArchiveResult>;

std::vector<Candidate> collect_candidates(const SharedIndex& index) {
  std::vector<Candidate> out;
  auto store = index->read();
  const std::uint64_t total = store->entry_total();
  for (EntryId id = 0; id < total; ++id)
    if (next_archive_to_list(*store, id)) out.push_back({id, entry_path(*store, id)});
  return out;
}

// The larger of L - 256 MiB and L / 2.
std::uint64_t memory_budget(std::uint64_t limit) {
  // Both terms meet at 512 MiB, giving 256 MiB. A 1 GiB limit gives 768 MiB, while 300 MiB gives
  // 150 MiB through the half. The comparison keeps the unsigned subtraction from wrapping for
  // small limits.
  constexpr std::uint64_t kReserve = 256ull << 20;
  return std::max(limit > kReserve ? limit - kReserve : 0, limit / 2);
}

bool listing_must_end(const IndexProgress& p) {
  return p.stop.load() || p.end_scan.load() || p.memory_limit_reached.load();
}

}  // namespace

bool next_archive_to_list(const IndexStore& s, EntryId id) {
  const EntryRecord& r = s.record(id);
  return r.live() && !r.folder() && archive_kind_of(s.name(id)) != ArchiveKind::None && archive_needs_listing(s, id);
}

std::uint64_t list_archives_into_index(const SharedIndex& index, IndexProgress& progress,
                                       const ExclusionMatcher& matcher, const ArchiveIndexOptions& options) {
  if (!matcher.index_archives) return 0;
  const std::vector<Candidate> candidates = collect_candidates(index);
  if (candidates.empty()) return 0;
  progress.phase = 5;
  progress.total = candidates.size();
  progress.done = 0;

  const unsigned processors = options.processors != 0 ? options.processors : processor_count();
  std::optional<NamedPool> pool;
  try {
    pool.emplace("archive", archive_pool_threads(processors));
  } catch (...) {
    return 0;  // no pool, nothing read: the index stays as it was
  }
  ArchiveLister lister = options.lister;
  if (!lister) lister = [](const std::string& path, const ArchiveLimits& l) { return list_archive_members(path, l); };
  const std::uint64_t limit = progress.memory_limit.load();
  const std::uint64_t budget = memory_budget(limit);
  const ArchiveLimits limits;
  std::uint64_t changes = 0;

  for (std::size_t first = 0; first < candidates.size(); first += kArchiveBatchSize) {
    (void)pause_wait(progress);
    if (listing_must_end(progress)) break;
    const std::size_t count = std::min(kArchiveBatchSize, candidates.size() - first);
    publish_current_folder(progress, candidates[first].path);

    std::vector<BatchResult> results(count);
    pool->execute([&] {
      for_each_block(count, [&](std::size_t i) {
        // Each index writes only its own slot, so the results need no lock. A file skipped by a
        // failed wait leaves its slot empty but still counts as done.
        if (pause_wait(progress)) results[i] = lister(candidates[first + i].path, limits);
        progress.done.fetch_add(1);
      });
    });
    if (progress.stop.load()) break;

    // Diffs are built here, without a lock: they read nothing of the index.
    std::vector<FolderDiff> diffs;
    std::uint64_t members = 0;
    std::uint64_t name_bytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
      // An empty slot means the file was never read, so it is not counted as failed; the test
      // below handles a read that gave an error.
      if (!results[i]) continue;
      const ArchiveResult& r = *results[i];
      if (!r) {
        progress.archives_failed.fetch_add(1);
        continue;
      }
      if (r->truncated) progress.archives_cut.fetch_add(1);
      members += r->members.size();
      for (const ArchiveMember& m : r->members) name_bytes += m.components.back().size();
      const Candidate& c = candidates[first + i];
      FolderDiff diff;
      diff_folder_listing(diff.new_entries, ParentRef::existing(c.id), c.path, r->members, matcher);
      if (!diff.empty()) diffs.push_back(std::move(diff));
    }

    // Held from the estimate to the end of the pass, so the memory test and the merge see the same
    // store, and released before the next pause.
    auto store = index->write();
    // A limit of 0 turns the test off. With 1,000 members, 20,000 name bytes and 1,000,000
    // entries, 40,000 + 66,000 + 24,000,000 bytes are added to the estimate before it is compared
    // with the budget.
    if (limit != 0 &&
        store->index_memory_estimate() + 2 * name_bytes + 66 * members + 24 * store->entry_total() > budget) {
      progress.memory_limit_reached = true;
      break;
    }
    if (!diffs.empty()) changes += apply_folder_diffs(*store, std::move(diffs));
    progress.count = store->live_count();
  }
  return changes;
}

}  // namespace nv
