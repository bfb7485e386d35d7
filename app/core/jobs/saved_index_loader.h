#pragma once
// The saved-index loader: the one-shot worker that the application starts
// while it builds itself, so that the window can search the saved index at
// once and the indexing jobs only have to catch up.
//
// It decides whether index.bin may be used for the current settings (the
// stored index key must fit them), loads it, reconciles it with exclusion
// rules that changed since it was saved (from the snapshot index.exclusions;
// nothing is listed for rules that changed in general, full_rescan is off),
// saves it again when it changed, and hands the window what it needs to decide
// what to index next: the local mount points, the index (or none), the check
// history of the sources and whether the sources changed. Search runs on the
// window's empty index meanwhile.
//
// Outcomes:
//  - no index.key and no index.bin, a key that does not fit, or a load error
//    (one of "cancelled" when the window raised stop): no store; nothing is
//    written or reported, and the window builds the index;
//  - a reconciliation that did not complete (stopped, memory limit, a folder
//    whose listing failed) or a failed save of index.bin, index.key,
//    index.sources or the snapshot: one notice "Could not update exclusions:
//    {error}"; what was written before the failure stays, and the index in
//    memory is delivered all the same.
//
// Threads: runs on its own unnamed thread (the shell starts it and keeps the
// progress record, whose stop and end_scan it may raise). The loader owns its
// store until it sends it: the index lock it takes while reconciling and
// saving is that of a private SharedIndex, so the window never waits for it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan/folder_listing.h"
#include "core/index/index_store.h"
#include "core/index/job_state.h"
#include "core/live/check_history.h"
#include "core/settings/settings.h"

namespace nv {

// The loader's one answer to the window.
struct LoaderResult {
  std::vector<std::string> mounts;   // local disk mount points; empty in demo mode
  std::optional<IndexStore> store;   // the loaded and reconciled index; none: build it
  CheckHistory check_history;        // for the current index key; empty in demo mode
  bool sources_changed = false;      // index.sources cannot vouch for the current sources: rebuild
};

struct SavedIndexLoaderJob {
  Settings settings;                       // a copy of the settings at start-up
  std::shared_ptr<IndexProgress> progress; // shown as the running index job
  bool demo = false;                       // --demo: nothing is read or written
  std::function<void(LoaderResult)> send_result;     // a send to a closed window is dropped
  std::function<void(std::string)> send_notice;      // a translated notice for the status line
  std::function<void()> request_repaint;
  // Neighbours; each may be left empty.
  std::function<IndexStore()> build_demo_index;      // empty: an empty store
  std::function<CheckHistory(const std::string& index_path, std::string_view key_text)>
      load_check_history;                            // empty: an empty history
  std::function<std::vector<std::string>()> mount_points;  // empty: local_mount_points()
  FolderLister lister;                               // empty: list_folder()
};

// The loader's body (the shell runs it on a new thread). Sends exactly one
// LoaderResult, then requests a repaint; `finished` of the progress is raised
// before the result is sent.
void saved_index_loader_thread(SavedIndexLoaderJob job);

}  // namespace nv
