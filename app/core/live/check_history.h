#pragma once
// CheckHistory: when each source of the index was last checked for changes,
// successfully and at all, in Unix seconds (0: never). The change check keeps
// it up to date and stores it in index.checks beside index.bin; the saved-index
// loader only reads it for the current index key and hands it to the window.
//
// Only the record lives here so far; reading and writing index.checks come
// with the change check, and until then the loader is handed its reader as a
// function (saved_index_loader.h).
//
// A plain value; copies share nothing.

#include <cstdint>
#include <map>
#include <string>

namespace nv {

struct CheckTimes {
  std::int64_t last_success = 0;
  std::int64_t last_failure = 0;

  bool operator==(const CheckTimes&) const = default;
};

// source_key() of a source -> its check times.
using CheckHistory = std::map<std::string, CheckTimes>;

}  // namespace nv
