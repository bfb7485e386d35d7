#include "ui/state/index_move.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "core/base/atomic_write.h"
#include "core/base/read_file.h"
#include "core/index/index_side_files.h"
#include "core/index/save_job.h"
#include "core/jobs/exclusion_snapshot.h"
#include "core/live/check_history.h"
#include "core/live/journal_file.h"
#include "ui/i18n/tr.h"

namespace nv {

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool same_file_or_folder(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Every file that belongs to the index at `index_path`: index.bin, index.key,
// index.sources, index.checks, index.exclusions, index.journal.
std::array<std::string, 6> index_files(const std::string& index_path) {
  return {index_path,
          index_key_path(index_path),
          index_sources_path(index_path),
          check_history_path(index_path),
          exclusions_snapshot_path(index_path),
          journal_path(index_path)};
}

}  // namespace

Result<void> move_saved_index(const SharedIndex& index, const std::string& old_path, const std::string& new_path,
                              std::string_view key_text, const JournalStep& journal) {
  if (old_path == new_path) return {};
  if (auto made = create_folders(parent_folder(new_path)); !made) return made;
  // The same folder under another spelling: removing "the old files" would
  // remove the new ones.
  if (same_file_or_folder(parent_folder(old_path), parent_folder(new_path))) return {};

  const auto olds = index_files(old_path);
  const auto news = index_files(new_path);
  std::vector<std::string> created;
  for (const std::string& n : news) {
    if (!exists(n)) created.push_back(n);
  }
  auto undo = [&](IoError e) -> Result<void> {
    for (const std::string& n : created) ::unlink(n.c_str());
    return fail(std::move(e));
  };

  // index.sources vouches for one index.bin: its roots are read here, while
  // they still describe the old file, and written again for the new one.
  const std::optional<std::vector<std::string>> roots = read_sources_file(old_path, key_text);
  // The check history and the exclusions snapshot hold no tie to index.bin.
  for (std::size_t i : {std::size_t{3}, std::size_t{4}}) {
    auto bytes = read_file(olds[i]);
    if (!bytes) continue;  // no such file at the old place: nothing to carry
    if (auto copied = replace_file_contents(news[i], *bytes); !copied) return undo(copied.error());
  }
  IndexProgress progress;
  if (auto saved = save_index_job(index, new_path, key_text, progress, journal); !saved) return undo(saved.error());
  if (roots) {
    if (auto written = write_sources_file(new_path, key_text, *roots); !written) return undo(written.error());
  }

  for (const std::string& o : olds) ::unlink(o.c_str());
  return {};
}

void move_index_thread(IndexMoveInputs in) {
  Result<void> moved;
  {
    std::lock_guard guard(*in.save_lock);
    moved = move_saved_index(in.index, in.old_path, in.new_path, in.key_text,
                             journal_step(in.journal ? in.journal : new_journal_state()));
  }
  if (!moved) {
    in.state->error.set(moved.error().message());
    in.events.notice(tr_format("Could not move the index: {e}", {{"e", moved.error().message()}}));
  }
  in.state->finished = true;
  if (in.events.repaint()) in.events.repaint()();
}

}  // namespace nv
