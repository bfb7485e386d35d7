#pragma once
// The Advanced Search window's whole state and the functions over it: the
// form of the "Build a search" tab, which tab is shown, and the composition of
// the form into one query text.
//
// The state is built once with the application object and kept until exit,
// so every field keeps its contents between openings. Today's date is handed
// in (never read here), so the functions give the same answer on any day.
//
// Plain data and pure functions; GUI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/actions/file_chooser.h"
#include "core/values/date_value.h"

namespace nv {

struct AdvancedSearchState {
  std::string all_words;     // "All these words:"
  std::string exact_phrase;  // "This exact phrase:"
  std::string any_words;     // "Any of these words:"
  std::string none_words;    // "None of these words:"
  std::string name_pattern;  // "Name pattern:"
  std::string location;      // "Located in:"
  std::string extensions;    // "Extensions:"
  std::string size_min;      // "at least"
  std::string size_max;      // "at most"
  std::string date_from;     // "from", "%Y-%m-%d"
  std::string date_to;       // "to", "%Y-%m-%d"
  std::string content_text;  // "Text inside the file"
  std::uint64_t filter = 0;     // FilterPreset index chosen in "File type:"
  std::uint64_t show_kind = 0;  // 0 files and folders, 1 files only, 2 folders only
  std::uint64_t size_unit = 2;  // 0 bytes, 1 KB, 2 MB, 3 GB
  bool open = false;
  std::uint8_t tab = 0;  // 0 "Build a search", 1 "Guide and examples"
  bool pattern_is_regex = false;
  bool match_case = false;
  bool match_whole_words = false;
  bool match_path = false;
  bool include_subfolders = true;
  bool date_from_on = false;
  bool date_to_on = false;
  // "Browse..." waiting for the desktop's folder chooser; frames go on meanwhile.
  std::shared_ptr<ChooserRequest> browse;
};

// What "   Search   " or a guide's "Try" hands to the main window: run this
// query as if typed, with this FilterPreset index.
struct AdvancedSearchResult {
  std::string query;
  std::uint64_t filter = 0;
  bool operator==(const AdvancedSearchResult&) const = default;
};

// `day` as "YYYY-MM-DD".
std::string date_field_text(const CivilDate& day);

// The defaults, both dates set to `today`.
AdvancedSearchState default_advanced_search_state(const CivilDate& today);

// "Clear": every field back to its default, dates to `today`; the tab is kept
// and the window stays open.
void clear_advanced_search(AdvancedSearchState& state, const CivilDate& today);

// Whether the trimmed `text` is a decimal number as a size field takes it: an
// optional sign, digits with an optional point and fraction (".5" and "5."
// included), an optional exponent, or inf, infinity or nan in any case. Hex,
// blanks inside and anything after the number are refused.
bool is_size_number(std::string_view text);

// The form turned into one query: the parts in the order of the form (show
// kind first, text inside files last), joined with single spaces; empty when
// nothing is filled in.
std::string compose_advanced_query(const AdvancedSearchState& state);

// The result "   Search   " gives: the composed query and the chosen filter.
AdvancedSearchResult advanced_search_result(const AdvancedSearchState& state);

// "Browse...": asks `chooser` for a folder, unless a request is still waiting.
void start_browse(AdvancedSearchState& state, FileChooser& chooser, std::string parent_window,
                  std::function<void()> on_answer);

// Polled every frame: once the chooser answered, a chosen folder replaces
// `location` (invalid UTF-8 replaced); a cancel leaves it as it was, and so
// does an unavailable chooser, whose message is returned for the notice.
std::optional<std::string> take_browse_answer(AdvancedSearchState& state);

}  // namespace nv
