/*
 * Treats the file exclusions as one string that is split into items, changed and joined again, so
 * that string stays the single source for both the pattern field and the machine-made rows.
 * Splitting respects double quotes, and the other functions build on it. A pending rule takes a
 * different path: it is checked, then appended straight to the settings.
 */
#include "ui/dialogs/preferences/exclusions_model.h"

#include <algorithm>

#include "core/base/text.h"
#include "core/rules/rule_texts.h"
#include "ui/dialogs/folder_list/folder_list_edit.h"

namespace nv {

std::vector<std::string> split_rule_list(std::string_view text) {
  std::vector<std::string> items;
  bool quoted = false;
  std::size_t start = 0;
  // Takes the text from `start` up to the separator at `end`, then moves `start` past it. For `a;
  // "b;c",,d` the items are `a`, `"b;c"` and `d`; the empty piece between the commas is dropped.
  auto cut = [&](std::size_t end) {
    const std::string_view piece = trim_white_space(text.substr(start, end - start));
    if (!piece.empty()) items.emplace_back(piece);
    start = end + 1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      quoted = !quoted;
    } else if ((c == ';' || c == ',') && !quoted) {
      cut(i);
      quoted = false;
    }
  }
  // The last item has no separator after it. An unclosed quote runs to the end as well: `a;"b;c`
  // gives `a` and `"b;c`.
  cut(text.size());
  return items;
}

std::string join_rule_list(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out += ';';
    out += item;
  }
  return out;
}

bool is_machine_made_rule(std::string_view item) {
  return item.starts_with(kLiteralNamePrefix) || item.starts_with(kLiteralPathPrefix) ||
         item.starts_with(kFileNamePrefix);
}

ExcludeFilesParts exclude_files_parts(std::string_view exclude_files) {
  ExcludeFilesParts parts;
  for (std::string& item : split_rule_list(exclude_files)) {
    (is_machine_made_rule(item) ? parts.machine : parts.patterns).push_back(std::move(item));
  }
  return parts;
}

std::string pattern_field_text(std::string_view exclude_files) {
  return join_rule_list(exclude_files_parts(exclude_files).patterns);
}

std::string exclude_files_with_patterns(std::string_view exclude_files, std::string_view field) {
  std::vector<std::string> items = split_rule_list(field);
  // The machine-made items come from the old text. With `*.tmp;literal-name:a` stored and `*.bak`
  // in the field, the result is `*.bak;literal-name:a`.
  for (std::string& item : exclude_files_parts(exclude_files).machine) items.push_back(std::move(item));
  return join_rule_list(items);
}

std::string exclude_files_without(std::string_view exclude_files, std::string_view item) {
  std::vector<std::string> items = split_rule_list(exclude_files);
  // Erases one match only, so of two equal items one remains.
  if (auto it = std::find(items.begin(), items.end(), item); it != items.end()) items.erase(it);
  return join_rule_list(items);
}

std::optional<std::string> add_pending_rule(Settings& edited, std::optional<std::string>& pending_rule,
                                            std::uint8_t kind) {
  if (!pending_rule) return std::nullopt;
  const std::string rule(trim_white_space(*pending_rule));
  // A blank rule is dropped before the exclude list is switched on.
  if (rule.empty()) {
    pending_rule.reset();
    return std::nullopt;
  }
  // Must come before the reset below, or the refused rule would be lost.
  if (auto refusal = folder_text_refusal(rule, /*list_item=*/kind == 1)) return refusal;
  pending_rule.reset();
  edited.skip_rules_enabled = true;
  if (kind == 1) {
    edited.exclude_folders.push_back(rule);
  } else {
    // The stored text is kept as written: `*.tmp` with `*.bak` added becomes `*.tmp;*.bak`. The
    // test avoids a leading ";" when nothing is stored yet.
    if (!trim_white_space(edited.exclude_files).empty()) edited.exclude_files += ';';
    edited.exclude_files += rule;
  }
  return std::nullopt;
}

}  // namespace nv
