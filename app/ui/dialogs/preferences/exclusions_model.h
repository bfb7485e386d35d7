#pragma once
// The Exclusions page's edits of `exclude_files` and the pending rule, as
// plain functions.
//
// `exclude_files` holds items separated by ";" or "," outside double quotes.
// Items that begin with "literal-name:", "literal-path:" or "file-name:" are
// machine-made (the results' "Exclude from index" writes them) and get a row
// each with "Remove"; every other item is a pattern, and the patterns are
// edited together in one field. Whatever the field holds, what is stored is
// the field's items followed by the machine-made items, joined with ";".
//
// Pure functions but for `tr` in the refusal texts; GUI thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/settings.h"

namespace nv {

// The items of `text`: cut at every ";" and "," outside double quotes, each
// trimmed of white space, empty ones dropped. Quotes stay in the items; a
// quote toggles being inside quotes, and a separator outside quotes resets it.
std::vector<std::string> split_rule_list(std::string_view text);

// The items joined with ";".
std::string join_rule_list(const std::vector<std::string>& items);

// Whether an item is one of the forms "Exclude from index" writes.
bool is_machine_made_rule(std::string_view item);

struct ExcludeFilesParts {
  std::vector<std::string> patterns;  // in order
  std::vector<std::string> machine;   // in order
};
ExcludeFilesParts exclude_files_parts(std::string_view exclude_files);

// The pattern field's text: the patterns joined with ";".
std::string pattern_field_text(std::string_view exclude_files);

// `exclude_files` after the pattern field changed to `field`: the field's
// items, then the machine-made items, joined with ";".
std::string exclude_files_with_patterns(std::string_view exclude_files, std::string_view field);

// `exclude_files` without the first item equal to `item`, joined with ";".
std::string exclude_files_without(std::string_view exclude_files, std::string_view item);

// "Add rule" (or Enter leaving the rule field): the pending rule is taken.
// A blank rule adds nothing. Otherwise the rule list is switched on and the
// trimmed text appended: to `exclude_folders` (kind 1), or to
// `exclude_files` after a ";" when it is not blank (kind 0). A text the
// settings file could not keep (not UTF-8, a line break, a "|" in a folder
// rule) is refused: nothing changes, the rule stays pending and the reason
// comes back.
std::optional<std::string> add_pending_rule(Settings& edited, std::optional<std::string>& pending_rule,
                                            std::uint8_t kind);

}  // namespace nv
