#pragma once
// Members of compressed files as plain records, the errors of a listing, and
// the one step every reader adds members through (limit and time budget).
//
// Readers (zip, 7z, tar, gz, RAR) know nothing of the index: they hand member
// path texts to a MemberSink, and list_archive_members() (archive_listing.h)
// gathers them into an ArchiveListing whose members the caller places below
// the compressed file's own entry.
//
// Everything here is pure or works on a value the calling thread owns;
// callable from any thread.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace nv {

// A member time that the compressed file does not give. The same value as the
// index's missing time, so members carry it into entries unchanged.
inline constexpr std::int64_t kMissingMemberTime = std::numeric_limits<std::int64_t>::min();

// What every caller of list_archive_members() hands it; the same values
// everywhere, so one default-constructed value is the rule.
struct ArchiveLimits {
  std::uint64_t max_members = 200000;
  std::uint64_t max_tar_gz_bytes = 1073741824;  // 1 GiB; .tar.gz and .tgz only
  std::chrono::milliseconds time_budget{10000};
};

struct ArchiveMember {
  std::vector<std::string> components;  // at least one; see split_member_path()
  std::uint64_t size = 0;               // uncompressed bytes; 0 for folders
  std::int64_t mtime = kMissingMemberTime;
  bool is_folder = false;
};

struct ArchiveListing {
  std::vector<ArchiveMember> members;  // in stored order
  bool truncated = false;              // max_members was reached; later members left out
};

enum class ArchiveErrorKind : std::uint8_t {
  NotArchive,   // the name has no compressed-file kind
  TooLarge,     // a .tar.gz or .tgz past max_tar_gz_bytes
  Unsupported,  // encrypted headers (7z, RAR 4) or an encrypted RAR 5 archive
  TimedOut,     // the time budget ran out
  Message,      // a format error: a fixed text of the readers or a library's text
  Io,           // the operating system failed opening, inspecting or reading
};

struct ArchiveError {
  ArchiveErrorKind kind = ArchiveErrorKind::Message;
  std::string text;  // Message only
  IoError io;        // Io only

  static ArchiveError of(ArchiveErrorKind k) { return {k, {}, {}}; }
  static ArchiveError message(std::string t) { return {ArchiveErrorKind::Message, std::move(t), {}}; }
  static ArchiveError from_io(IoError e) { return {ArchiveErrorKind::Io, {}, std::move(e)}; }

  // A short English text for logs and tests ("not a compressed file",
  // "truncated", the I/O error's message...).
  std::string describe() const;
  bool operator==(const ArchiveError&) const = default;
};

using ArchiveResult = std::expected<ArchiveListing, ArchiveError>;

// The moment a listing gives up, with the clock it is read from (tests hand in
// their own clock to reach the deadline without waiting).
struct Deadline {
  using Clock = std::chrono::steady_clock;
  Clock::time_point at = Clock::time_point::max();
  std::function<Clock::time_point()> now;  // empty: Clock::now

  bool passed() const { return (now ? now() : Clock::now()) > at; }
};

// A reader's member sink answers every member with one of these.
enum class MemberSinkAnswer : std::uint8_t { go_on, stop, timed_out };

// Receives one member: path text (split later), folder flag, size, time
// (kMissingMemberTime when missing).
using MemberSink =
    std::function<MemberSinkAnswer(std::string_view path, bool is_folder, std::uint64_t size, std::int64_t mtime)>;

// How a reader's walk goes on after the sink's answer: nothing (go on), or
// its end: success on stop (the limit was reached), TimedOut on time-out.
std::optional<std::expected<void, ArchiveError>> end_of_walk(MemberSinkAnswer answer);

// The state of one listing: the growing list, the deadline and the limit.
struct ListingState {
  ListingState(Deadline d, std::uint64_t max) : deadline(std::move(d)), max_members(max) {}

  ArchiveListing listing;
  Deadline deadline;
  std::uint64_t max_members;
  std::uint64_t calls = 0;  // add_archive_member() calls; the deadline is read every 256th
};

// Adds one member. Every 256th call first reads the deadline (timed_out when
// past it). A path with no names left after split_member_path(), or with more
// than kMaxMemberDepth names (archive_kind.h), adds nothing (go_on). At max_members nothing is added, `truncated` is set and the answer
// is stop. Folders are stored with size 0.
MemberSinkAnswer add_archive_member(ListingState& state, std::string_view path, bool is_folder, std::uint64_t size,
                                    std::int64_t mtime);

// The member path split at every "/" and "\", without empty parts, "." and
// "..": "a//./b/../c" gives a, b, c, so no member climbs out of its file.
std::vector<std::string> split_member_path(std::string_view path);

// The last name split_member_path() gives, or none.
std::optional<std::string> member_file_name(std::string_view path);

// The member name of a single-file gz from the compressed file's own name:
// the name less a final ".gz" (any ASCII case); other names unchanged.
std::string gz_member_name(std::string_view file_name);

// Whether split_member_path(name) gives exactly `wanted` (same count, each
// name byte-equal).
bool member_path_matches(std::string_view name, std::span<const std::string> wanted);

}  // namespace nv
