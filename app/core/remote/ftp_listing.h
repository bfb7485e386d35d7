#pragma once
// FTP folder listings, one line at a time (the line without its line end),
// into at most one RemoteEntry.
//
// parse_mlsd_line reads the machine listing of MLSD: "fact=value;...; name".
// parse_list_line reads LIST lines in the two shapes servers commonly send:
// the Unix one ("drwxr-xr-x 2 user group 4096 Jan 31 2024 docs") and the DOS
// one ("01-31-24  11:59PM  <DIR>  Reports"). A line that gives no entry (a
// "total 12" header, the folder itself ".", its parent "..", a name holding
// "/", anything unreadable) is skipped by the caller; a bad line never fails
// the listing. Both are pure functions, safe on any bytes (a fuzz target runs
// them).
//
// Times are Unix seconds read as UTC; kMissingTime when absent or unreadable.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/remote/remote_source.h"

namespace nv {

// Facts are case-insensitive; "type" (file, dir, cdir, pdir, anything else:
// a link-like item that is listed but never entered), "size"/"sizd" (an
// unsigned decimal, optional "+"; anything else gives 0), "modify" (14 digits
// YYYYMMDDHHMMSS, an optional fraction after "." dropped). A later fact wins.
std::optional<RemoteEntry> parse_mlsd_line(std::string_view line);

// The Unix shape first, then the DOS shape. A date "Mon DD HH:MM" gets the
// year of `now_unix` (the year before when that would put it more than a day
// in the future); a date before 1970 or one that is not a calendar date gives
// kMissingTime. A link's name is the part before " -> ".
std::optional<RemoteEntry> parse_list_line(std::string_view line, std::int64_t now_unix);
// The same with the current time.
std::optional<RemoteEntry> parse_list_line(std::string_view line);

}  // namespace nv
