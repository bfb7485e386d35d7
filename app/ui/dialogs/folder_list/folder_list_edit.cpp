/*
 * Turns a typed entry or a chooser's answer into a change of the caller's folder list, with a
 * message when there is something to tell. Typed and chosen text is normalised by separate
 * functions, then both meet in prefs_folder_add, which refuses text that cannot be stored before
 * it picks between the covering-aware insertion and the plain append. Items, selection and message
 * are references into the caller's state, so an edit takes effect there at once and nothing is
 * kept here between calls.
 */
#include "ui/dialogs/folder_list/folder_list_edit.h"

#include <algorithm>
#include <utility>

#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/base/unicode.h"
#include "core/rules/rule_texts.h"
#include "ui/i18n/tr.h"

namespace nv {
namespace {

// A folder text as a sentence shows it.
std::string shown_place(std::string_view folder) { return isolate_ltr(rule_display_text(folder)); }

// Line breaks of a refused text as blanks, so that the note stays one line.
std::string one_line(std::string_view text) {
  // The conversion comes first because this also receives text refused for not being UTF-8. Breaks
  // are replaced one for one, so "\r\n" becomes two blanks.
  std::string out = lossy_utf8(text);
  std::replace(out.begin(), out.end(), '\n', ' ');
  std::replace(out.begin(), out.end(), '\r', ' ');
  return out;
}

// `text` without its trailing "/" characters, never the first one.
std::string without_trailing_slashes(std::string_view text) {
  // Stopping at one character keeps the root: "/srv//" is cut from 6 characters to 4, "/srv",
  // while "///" is cut to "/". Empty text stays empty.
  std::size_t end = text.size();
  while (end > 1 && text[end - 1] == '/') --end;
  return std::string(text.substr(0, end));
}

}  // namespace

std::optional<std::string> entry_folder_value(std::string_view entry) {
  const std::string_view trimmed = trim_white_space(entry);
  if (trimmed.empty()) return std::nullopt;
  // Only text that starts with "/" loses its trailing slashes: " /srv/ " gives "/srv", but
  // "cache/" stays "cache/".
  if (trimmed.front() == '/') return without_trailing_slashes(trimmed);
  return std::string(trimmed);
}

std::string chosen_folder_value(std::string_view path) {
  // Trimming reads the text as UTF-8; bytes that are not are refused before
  // anything is stored, so only a valid path is trimmed.
  const std::string_view trimmed = is_valid_utf8(path) ? trim_white_space(path) : path;
  // A path that is not UTF-8 loses its trailing slashes too, but prefs_folder_add then refuses it.
  return without_trailing_slashes(trimmed);
}

std::optional<std::string> folder_text_refusal(std::string_view text, bool list_item) {
  // Tested first, so text that is both badly encoded and broken over lines gets the encoding
  // reason.
  if (!is_valid_utf8(text)) {
    return tr_format("{place} cannot be kept: the settings file takes only folder names in valid UTF-8.",
                     {{"place", isolate_ltr(one_line(text))}});
  }
  const bool line_break = text.find_first_of("\r\n") != std::string_view::npos;
  // "a|b" passes when `list_item` is false; a line break is refused either way.
  if (line_break || (list_item && text.find('|') != std::string_view::npos)) {
    return tr_format("{place} cannot be kept: the settings file takes no \"|\" or line break in a folder text.",
                     {{"place", isolate_ltr(one_line(text))}});
  }
  return std::nullopt;
}

std::string add_index_folder(const AddFolderOutcome& outcome, std::string_view folder) {
  using Kind = AddFolderOutcome::Kind;
  const std::string place = shown_place(folder);
  switch (outcome.kind) {
    case Kind::Added:
      return {};
    case Kind::AlreadyListed:
      return tr_format("{place} is already in the list.", {{"place", place}});
    case Kind::CoveredBy:
      return tr_format(
          "{place} is already indexed as part of {by}, so it is not indexed twice. To search only there, add "
          "parent:\"{place}\" to the search.",
          {{"place", place}, {"by", shown_place(outcome.covering)}});
    // The names are joined with ", " between them, so two removed folders read as "/a/b, /a/c".
    case Kind::AddedReplacing: {
      std::string inner;
      for (const std::string& removed : outcome.removed) {
        if (!inner.empty()) inner += ", ";
        inner += shown_place(removed);
      }
      return tr_format("{place} added. The folders inside it are now covered by it: {inner}.",
                       {{"place", place}, {"inner", inner}});
    }
  }
  return {};
}

bool prefs_folder_add(FolderListRefs& list, std::string folder) {
  // Runs ahead of both modes, so a refusal leaves the items and the selection as they were.
  if (auto refusal = folder_text_refusal(folder, /*list_item=*/true)) {
    list.message = std::move(*refusal);
    return false;
  }
  if (list.covering != nullptr) {
    const AddFolderOutcome outcome = add_folder_to_list(list.items, folder, *list.covering);
    // Replaces whatever message stood there; a plain addition gives empty text and so clears an
    // old refusal.
    list.message = add_index_folder(outcome, folder);
    return outcome.kind == AddFolderOutcome::Kind::Added || outcome.kind == AddFolderOutcome::Kind::AddedReplacing;
  }
  // Cleared before the duplicate test, so a duplicate also removes an older message.
  list.message.clear();
  const bool listed = std::any_of(list.items.begin(), list.items.end(),
                                  [&](const std::string& item) { return iequals_ascii(item, folder); });
  if (listed) return false;
  list.items.push_back(std::move(folder));
  return true;
}

void folder_list_add_entry(FolderListRefs& list, std::string& entry) {
  std::optional<std::string> value = entry_folder_value(entry);
  if (!value) return;
  // prefs_folder_add makes the same test, but its false also stands for a duplicate. Testing here
  // tells the two apart: a refusal leaves the entry for correction, a duplicate empties it.
  if (auto refusal = folder_text_refusal(*value, /*list_item=*/true)) {
    list.message = std::move(*refusal);
    return;
  }
  prefs_folder_add(list, std::move(*value));
  entry.clear();
}

void folder_list_take_chosen(FolderListRefs& list, const ChooserAnswer& answer) {
  switch (answer.outcome) {
    case ChooserOutcome::cancelled:
      // Leaves an earlier message standing as well.
      return;
    case ChooserOutcome::unavailable:
      list.message = answer.message;
      return;
    case ChooserOutcome::chosen:
      prefs_folder_add(list, chosen_folder_value(answer.path));
      return;
  }
}

void folder_list_remove(FolderListRefs& list) {
  list.message.clear();
  // The selection is taken before the range check, so an index left over from a longer list is
  // dropped without erasing anything: row 5 of 3 items removes nothing. Since no row stays
  // selected, a second "Remove" needs a new click.
  const std::optional<std::size_t> row = std::exchange(list.selection, std::nullopt);
  if (row && *row < list.items.size()) list.items.erase(list.items.begin() + static_cast<std::ptrdiff_t>(*row));
}

// Keeps the order and number of the items, so a row's index is also the index of its item.
std::vector<std::string> folder_list_display(const std::vector<std::string>& items) {
  std::vector<std::string> shown;
  shown.reserve(items.size());
  for (const std::string& item : items) shown.push_back(rule_display_text(item));
  return shown;
}

}  // namespace nv
