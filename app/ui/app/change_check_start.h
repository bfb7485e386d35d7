#pragma once
// The window's side of the change check (Refresh, F5, the 24-hour and
// 15-minute rule) and of the live watch's counts, as seams: the change check
// and live monitoring are not built yet, so starting a check does nothing (no
// check job appears) and nothing is requested or counted. The callers already
// follow the rules of the running program, so these fill in place.
//
// GUI thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/live/check_history.h"
#include "ui/app/app_host.h"

namespace nv {

struct MainApp;

// Starts a change check of `sources` (none: the due sources) on its own
// thread, setting check_job and last_check_started. Not built yet: does nothing.
void start_change_check(MainApp& app, AppHost& host, std::optional<std::vector<std::string>> sources);

// The full-check request of the index workers: raised when an index job ends
// or indexing resumes, taken by the check scheduler. Not built yet.
void request_full_check(MainApp& app);
bool take_full_check_request(MainApp& app);

// The sources of `sources` that are due (source_check_due), in order.
std::vector<std::string> due_sources(const CheckHistory& history, std::int64_t now,
                                     const std::vector<std::string>& sources);

// Sources whose live watch could not be set up. Not built yet: 0.
std::uint64_t failed_watch_count(const MainApp& app);

}  // namespace nv
