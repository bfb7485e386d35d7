#pragma once
// The index key: the text stored beside index.bin (index.key) that says which
// sources and options the saved index was built from, and the comparisons of
// settings that decide whether a saved index still fits.
//
//   "v2|" all_fixed_drives("true"/"false") "|" LIST(skip_drives) "|" LIST(folders)
//   ["|arc1" when index_archives] ["|srv" LIST(server_source_texts) when servers]
//
// LIST is the item count in decimal and ":", then per item its length in bytes,
// ":" and the item as stored (not trimmed, not lower-cased); "0:" when empty.
// Pure functions, any thread.

#include <string>
#include <string_view>
#include <vector>

#include "core/settings/settings.h"

namespace nv {

// The LIST encoding above.
std::string encode_key_list(const std::vector<std::string>& items);

// The key text of the settings.
std::string index_key_text(const Settings& settings);

// Whether a stored key fits the settings: equal to index_key_text, or the
// older "v1|" form written by earlier versions for the same drives and folders.
bool index_key_matches(const Settings& settings, std::string_view stored);

// Whether any field that affects exclusions differs: skip_rules_enabled,
// skip_hidden, skip_system, exclude_folders, exclude_files, only_files and the
// four preset switches (index_archives and look_inside_packages are not
// compared; the former changes the index key instead).
bool exclusion_settings_differ(const Settings& a, const Settings& b);

}  // namespace nv
