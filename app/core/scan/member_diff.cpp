#include "core/scan/member_diff.h"

#include "core/base/paths.h"
#include "core/base/unicode.h"

namespace nv {
namespace {

bool any_rules(const ExclusionMatcher& m) {
  return m.skip_hidden || m.skip_system || !m.folder_rules.empty() || !m.file_rules.empty() ||
         !m.include_only_rules.empty() || !m.preset_folder_rules.empty() || !m.preset_file_rules.empty();
}

}  // namespace

MemberDiffBuilder::MemberDiffBuilder(std::vector<PendingEntry>& out, ParentRef parent, std::string_view archive_path,
                                     const ExclusionMatcher& matcher)
    : out_(out), parent_(parent), base_(lossy_utf8(archive_path)), matcher_(matcher), rules_apply_(any_rules(matcher)) {}

bool MemberDiffBuilder::left_out(std::string_view name, const std::string& prefix, bool is_folder) const {
  if (matcher_.skip_hidden && name.starts_with('.')) return true;
  if (!rules_apply_) return false;
  const std::string path = join_path(base_, prefix);
  return is_folder ? is_folder_excluded(matcher_, name, path) : is_file_excluded(matcher_, name, path);
}

void MemberDiffBuilder::add(std::span<const std::string> components, std::uint64_t size, std::int64_t mtime,
                            bool is_folder) {
  if (components.empty()) return;
  ParentRef parent = parent_;
  std::string path;
  for (std::size_t j = 0; j + 1 < components.size(); ++j) {
    const std::string& name = components[j];
    if (!path.empty()) path.push_back('/');
    path.append(name);
    auto [it, fresh] = seen_.try_emplace(path, kSkipped);
    if (!fresh) {
      // Below a left-out folder, or below a file member of that path (a
      // file "a" then "a/b.txt"): an entry below a file would be taken for a
      // local file, so the member is left out.
      if (it->second == kSkipped || !out_[it->second].is_folder) return;
      parent = ParentRef::pending(it->second);
      continue;
    }
    if (left_out(name, path, /*is_folder=*/true)) return;  // recorded as skipped
    it->second = out_.size();
    out_.push_back(PendingEntry{name, 0, kMissingTime, 1, parent, 1});
    ++appended_;
    parent = ParentRef::pending(it->second);
  }
  const std::string& name = components.back();
  if (!path.empty()) path.push_back('/');
  path.append(name);
  auto [it, fresh] = seen_.try_emplace(path, kSkipped);
  if (!fresh) {
    // The first member of a path wins; a folder member only lends its time
    // to the folder its path made earlier.
    if (is_folder && it->second != kSkipped && out_[it->second].is_folder) out_[it->second].mtime = mtime;
    return;
  }
  if (left_out(name, path, is_folder)) return;
  it->second = out_.size();
  out_.push_back(PendingEntry{name, size, mtime, static_cast<std::uint8_t>(is_folder ? 1 : 0), parent, 1});
  ++appended_;
}

}  // namespace nv
