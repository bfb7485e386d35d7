#pragma once
// What "Exclude from index" asks for: the kind of rule to add and the items it
// was asked on. The settings side turns a request into rules
// (settings/exclusion_edits.h); the search side hides the matching rows at
// once (search/hidden_mask.h). Plain values, any thread.

#include <cstdint>
#include <string>

namespace nv {

// What an entry of the "Exclude from index" submenu asks for.
enum class ExclusionRequestKind : std::uint8_t {
  folder_path = 0,   // the selected folders, or the folders of the selected files
  extension = 1,     // value: the extension without the dot
  name = 2,          // the names of the selected items
  folder_start = 3,  // value: one character ("#", "$", ".", "_" or "~")
  custom_rule = 4,   // opens the rule editor instead; adds nothing here
};

struct ExclusionRequest {
  ExclusionRequestKind kind = ExclusionRequestKind::folder_path;
  std::string value;  // the extension or the start character; empty for the other kinds

  bool operator==(const ExclusionRequest&) const = default;
};

// One selected result: its full local path and whether it is a folder.
struct ExcludedItem {
  std::string path;
  bool is_folder = false;

  bool operator==(const ExcludedItem&) const = default;
};

}  // namespace nv
