/*
 * Stores the settings an index was built with as a text file beside that index, and reads them
 * back. Both directions derive the file name through the same helper, so a snapshot is found again
 * from the index path alone.
 */
#include "core/jobs/exclusion_snapshot.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>

#include <fmt/format.h>

#include "core/base/fresh_file.h"
#include "core/base/read_file.h"
#include "core/base/unicode.h"
#include "core/index/index_file_paths.h"
#include "core/settings/settings_file.h"

namespace nv {
namespace {

// Shared by the whole process, so two writes under the same process id still get different
// temporary names.
std::atomic<std::uint64_t> g_snapshot_counter{0};

}  // namespace

std::string index_side_file_path(std::string_view index_path, std::string_view extension) {
  return replace_extension(std::string(index_path), extension);
}

std::string exclusions_snapshot_path(std::string_view index_path) {
  return index_side_file_path(index_path, "exclusions");
}

Result<void> save_exclusions_snapshot(const std::string& index_path, const Settings& settings) {
  const std::string final_path = exclusions_snapshot_path(index_path);
  if (auto made = create_folders(parent_folder(final_path)); !made) return made;

  // Temporaries of runs killed while writing the snapshot; a running
  // process's own stay.
  remove_stale_temporaries(parent_folder(final_path), std::string(last_path_component(final_path)) + "-", "-new",
                           /*with_counter=*/true);
  // Unique per writer, so two writers never share one temporary.
  const std::string temp = fmt::format("{}-{}-{}-new", final_path, static_cast<long>(::getpid()),
                                       g_snapshot_counter.fetch_add(1));
  return replace_through_temp(temp, final_path, write_settings(settings));
}

std::optional<Settings> read_exclusions_snapshot(const std::string& index_path) {
  auto text = read_file(exclusions_snapshot_path(index_path));
  // The bytes are tested before parsing, so text that is not UTF-8 gives no settings rather than
  // partly read ones.
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  return read_settings(*text);
}

}  // namespace nv
