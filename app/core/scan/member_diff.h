#pragma once
// diff_folder_listing: the members of one compressed file become new entries
// of a FolderDiff (folder_diff.h), below the compressed file's own entry.
//
// A member is its path components (c1 .. cn, none empty, none "." or ".."),
// a size, a time and a folder flag. Folders that members name only through
// their paths are made once, with size 0 and a missing time, unless a folder
// member of that path follows (it gives its time). The first member of a path
// wins; a path met again adds nothing, and a member whose path runs through
// a file member ("a" a file, then "a/b.txt") is left out. Hidden names (with skip_hidden) and
// what the rules exclude are left out, a left-out folder with everything
// below it; the rules see the member as a path below the compressed file
// ("<archive path>/<c1>/.../<ck>").
//
// Touches no index at all: runs wherever its caller lists the compressed file,
// with no lock. Any thread.

#include <concepts>
#include <ranges>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/rules/exclusion_matcher.h"
#include "core/scan/folder_diff.h"

namespace nv {

// What diff_folder_listing reads of a member record (the compressed-file
// readers' ArchiveMember has these fields).
template <class M>
concept MemberRecord = requires(const M& m) {
  { m.components } -> std::convertible_to<std::span<const std::string>>;
  { m.size } -> std::convertible_to<std::uint64_t>;
  { m.mtime } -> std::convertible_to<std::int64_t>;
  { m.is_folder } -> std::convertible_to<bool>;
};

// The member-by-member work of diff_folder_listing: one per compressed file.
class MemberDiffBuilder {
 public:
  // `out` is the new_entries list being built (appended to); `parent` names
  // the compressed file's own entry; `archive_path` its full path (bytes;
  // invalid UTF-8 is replaced for the rules).
  MemberDiffBuilder(std::vector<PendingEntry>& out, ParentRef parent, std::string_view archive_path,
                    const ExclusionMatcher& matcher);

  void add(std::span<const std::string> components, std::uint64_t size, std::int64_t mtime, bool is_folder);

  // Entries appended so far.
  std::uint64_t appended() const { return appended_; }

 private:
  static constexpr std::size_t kSkipped = static_cast<std::size_t>(-1);
  bool left_out(std::string_view name, const std::string& prefix, bool is_folder) const;

  std::vector<PendingEntry>& out_;
  ParentRef parent_;
  std::string base_;
  const ExclusionMatcher& matcher_;
  bool rules_apply_;
  // Member path text (components joined with "/") -> position in out_, or kSkipped.
  std::unordered_map<std::string, std::size_t> seen_;
  std::uint64_t appended_ = 0;
};

// Appends the entries of `members` (in listing order) to `out`; gives how many
// were appended. Cannot fail.
template <std::ranges::input_range Members>
  requires MemberRecord<std::ranges::range_value_t<Members>>
std::uint64_t diff_folder_listing(std::vector<PendingEntry>& out, ParentRef parent, std::string_view archive_path,
                                  const Members& members, const ExclusionMatcher& matcher) {
  MemberDiffBuilder builder(out, parent, archive_path, matcher);
  for (const auto& m : members)
    builder.add(std::span<const std::string>(m.components), static_cast<std::uint64_t>(m.size),
                static_cast<std::int64_t>(m.mtime), static_cast<bool>(m.is_folder));
  return builder.appended();
}

}  // namespace nv
