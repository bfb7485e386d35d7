/*
 * Filters a list of sources down to those whose change check is due, judging each one against the
 * same history and the same moment.
 */
#include "ui/app/change_check_start.h"

#include "core/live/check_history.h"
#include "ui/app/main_app.h"

namespace nv {

// An empty result means nothing is due; a source listed twice is judged twice.
std::vector<std::string> due_sources(const CheckHistory& history, std::int64_t now,
                                     const std::vector<std::string>& sources) {
  std::vector<std::string> due;
  for (const std::string& s : sources) {
    if (source_check_due(history, now, s)) due.push_back(s);
  }
  return due;
}

void start_change_check(MainApp&, AppHost&, std::optional<std::vector<std::string>>) {}

void request_full_check(MainApp&) {}

bool take_full_check_request(MainApp&) { return false; }

std::uint64_t failed_watch_count(const MainApp&) { return 0; }

}  // namespace nv
