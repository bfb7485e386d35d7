#pragma once
// The sample data of a demo run (--demo): a small index of 16 entries with
// Latin, Arabic and CJK names, and six recent searches. Nothing of a demo run
// is read from or written to the user's files.
//
// Pure functions; any thread (the saved-index loader builds the index).

#include <vector>

#include "core/index/index_store.h"
#include "core/settings/search_history.h"

namespace nv {

// 16 entries under "/", all dated 1740000000, with the name order built.
IndexStore build_demo_index();

// The six sample searches, newest first.
std::vector<HistoryEntry> demo_history_entries();

}  // namespace nv
