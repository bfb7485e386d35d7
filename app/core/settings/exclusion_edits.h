#pragma once
// Turning an "Exclude from index" request of the results table into rules, and
// taking the rules of the last exclusion back out ("Undo").
//
// add_exclusion_rules works on a copy of the settings and adds machine-made
// rule texts (rule_writers.h); it reports what was excluded, for the notice
// "Excluded {what}", and which selected paths are whole sources of the index,
// for the question "Exclude source root?". undo_exclusion_settings computes the
// settings without the rules one exclusion added, keeping every change made
// since. Applying either result to the loaded index is exclusion_apply.h; the
// window's side of the undo (the record with its 10-second deadline, the
// display snapshot) lives with the window.
//
// Pure functions over the values passed in; any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/rules/exclusion_request.h"
#include "core/settings/settings.h"

namespace nv {

struct ExclusionAddition {
  Settings settings;                        // the copy with the new rules
  std::vector<std::string> excluded_texts;  // for "Excluded {what}" (joined with ", " by the window)
  std::vector<std::string> source_roots;    // selected paths that are whole sources (or "/")
};

// The settings with the rules for `request` added. A rule that already exists
// or a value the writers refuse adds nothing; the excluded texts are reported
// all the same. `sources` are the index sources (index_sources()); an empty list
// makes only drive roots count as sources. "Nothing was added" is told by
// comparing the settings before and after.
ExclusionAddition add_exclusion_rules(Settings settings, const ExclusionRequest& request,
                                      std::span<const ExcludedItem> items, std::span<const std::string> sources);

// Whether a path names a whole drive or share: after trimming and turning "/"
// into "\", nothing left but separators, a letter and ":", or "\\server\share".
// Among Linux paths only "/" counts.
bool is_drive_root(std::string_view path);

// The current settings without what one exclusion added: `before` and `after`
// are the settings around that exclusion. exclude_folders and the items of
// exclude_files lose exactly the items `after` has and `before` has not (also
// when they moved since); skip_rules_enabled goes back to its `before` value
// when it still holds its `after` value; every other field keeps its current
// value. When exclude_files loses an item it is written back with ";" between
// items and an item holding "," or ";" between double quotes; otherwise its
// text stays exactly as it was.
Settings undo_exclusion_settings(const Settings& current, const Settings& before, const Settings& after);

}  // namespace nv
