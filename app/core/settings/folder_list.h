#pragma once
// Folder texts: trimming, containment, and adding a folder to a list of folders
// to index without listing one twice or inside another.
//
// Comparisons are byte for byte (letter case significant), with "/" as the only
// separator. Pure functions, any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/paths.h"  // trim_folder_text, path_within

namespace nv {

struct AddFolderOutcome {
  enum class Kind : std::uint8_t {
    Added = 0,           // appended, nothing else changed
    AlreadyListed = 1,   // the text was empty, or the list already holds the folder
    CoveredBy = 2,       // the folder is, or lies inside, `covering`; nothing was added
    AddedReplacing = 3,  // appended, and the listed folders in `removed` were taken out
  };
  Kind kind = Kind::Added;
  std::string covering;              // CoveredBy: the covering folder, trimmed
  std::vector<std::string> removed;  // AddedReplacing: the items taken out, as they were listed

  bool operator==(const AddFolderOutcome&) const = default;
};

// Adds `folder` (trimmed by `trim_folder_text`) to `list` unless the list holds
// it already, or it lies within a folder of `covering` (folders that count as
// indexed anyway; tested first) or of the list. Listed folders inside the new
// one are taken out.
AddFolderOutcome add_folder_to_list(std::vector<std::string>& list, std::string_view folder,
                                    const std::vector<std::string>& covering);

}  // namespace nv
