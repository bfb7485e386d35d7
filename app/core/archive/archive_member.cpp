/*
 * Turns stored path texts into name lists and collects the members under one limit and one
 * deadline. Splitting, taking the last name and comparing paths all run through
 * for_each_member_name(), so they agree on which parts of a path count. add_archive_member()
 * answers a reader after each member, and end_of_walk() translates that answer for the reader's
 * loop.
 */
#include "core/archive/archive_member.h"

#include "core/archive/archive_kind.h"
#include "core/base/text.h"

namespace nv {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Calls f(name) for every name split_member_path() keeps, in order.
template <class F>
void for_each_member_name(std::string_view path, F&& f) {
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && is_separator(path[i])) ++i;
    std::size_t end = i;
    while (end < path.size() && !is_separator(path[end])) ++end;
    const std::string_view part = path.substr(i, end - i);
    if (!part.empty() && part != "." && part != "..") f(part);
    i = end;
  }
}

}  // namespace

std::string ArchiveError::describe() const {
  switch (kind) {
    case ArchiveErrorKind::NotArchive: return "not a compressed file";
    case ArchiveErrorKind::TooLarge: return "too large";
    case ArchiveErrorKind::Unsupported: return "encrypted";
    case ArchiveErrorKind::TimedOut: return "timed out";
    case ArchiveErrorKind::Message: return text;
    case ArchiveErrorKind::Io: return io.message();
  }
  return text;
}

// The outer optional says whether the walk ends, the inner value with what result, so callers can
// return `*end` as it is.
std::optional<std::expected<void, ArchiveError>> end_of_walk(MemberSinkAnswer answer) {
  if (answer == MemberSinkAnswer::go_on) return std::nullopt;
  if (answer == MemberSinkAnswer::timed_out) return std::unexpected(ArchiveError::of(ArchiveErrorKind::TimedOut));
  return std::expected<void, ArchiveError>{};
}

MemberSinkAnswer add_archive_member(ListingState& state, std::string_view path, bool is_folder, std::uint64_t size,
                                    std::int64_t mtime) {
  // Counts skipped paths too, so an archive full of unusable names still reaches the clock. The
  // first test falls on call 256.
  if ((++state.calls & 0xFF) == 0 && state.deadline.passed()) return MemberSinkAnswer::timed_out;
  std::vector<std::string> components = split_member_path(path);
  if (components.empty() || components.size() > kMaxMemberDepth) return MemberSinkAnswer::go_on;
  // Comes after the path test, so `truncated` means a usable member was left out: with a limit of
  // 2, two members give a complete list and a third sets it.
  if (state.listing.members.size() >= state.max_members) {
    state.listing.truncated = true;
    return MemberSinkAnswer::stop;
  }
  state.listing.members.push_back(ArchiveMember{std::move(components), is_folder ? 0 : size, mtime, is_folder});
  return MemberSinkAnswer::go_on;
}

std::vector<std::string> split_member_path(std::string_view path) {
  std::vector<std::string> out;
  for_each_member_name(path, [&](std::string_view part) { out.emplace_back(part); });
  return out;
}

std::optional<std::string> member_file_name(std::string_view path) {
  std::optional<std::string> last;
  for_each_member_name(path, [&](std::string_view part) { last.emplace(part); });
  return last;
}

std::string gz_member_name(std::string_view file_name) {
  const std::size_t n = file_name.size();
  // The length test keeps n - 3 from wrapping below zero. "a.GZ" gives "a".
  if (n >= 3 && iequals_ascii(file_name.substr(n - 3), ".gz")) return std::string(file_name.substr(0, n - 3));
  return std::string(file_name);
}

bool member_path_matches(std::string_view name, std::span<const std::string> wanted) {
  std::size_t i = 0;
  bool same = true;
  for_each_member_name(name, [&](std::string_view part) {
    // The walk over the names cannot be cut short, so a mismatch is remembered and later names are
    // passed over.
    if (!same) return;
    if (i >= wanted.size() || wanted[i] != part) same = false;
    ++i;
  });
  // Catches a path that is too short: "a" against a, b leaves i at 1, not 2.
  return same && i == wanted.size();
}

}  // namespace nv
