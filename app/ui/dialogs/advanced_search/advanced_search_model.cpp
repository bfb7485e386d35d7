/*
 * Turns the form's state into one query string and handles the folder chooser's round trip.
 * compose_advanced_query passes a shared list of parts through the add_ helpers, which append
 * nothing for a blank field, and then joins the parts with spaces. Composing leaves the state
 * untouched; clearing and the two browse functions change it. start_browse stores a request in the
 * state, and take_browse_answer has to be polled afterwards to collect the answer and free the
 * slot.
 */
#include "ui/dialogs/advanced_search/advanced_search_model.h"

#include <cstdio>
#include <vector>

#include "core/base/text.h"
#include "core/base/unicode.h"
#include "core/query/query_tokens.h"

namespace nv {
namespace {

// The pieces of `text` between runs of Unicode white space.
std::vector<std::string_view> words_of(std::string_view text) {
  // The results are views into `text`, so its buffer must outlive them.
  std::vector<std::string_view> words;
  size_t start = 0, pos = 0;
  while (pos < text.size()) {
    // decode_utf8 moves `pos` past the character, so its first byte is kept here: the word ends
    // before it and the next one starts after it, even for a multi-byte blank. In "a  b" the
    // second blank has at == start == 2, so no empty word is added.
    const size_t at = pos;
    if (is_white_space(decode_utf8(text, pos))) {
      if (at > start) words.push_back(text.substr(start, at - start));
      start = pos;
    }
  }
  if (start < text.size()) words.push_back(text.substr(start));
  return words;
}

// Callers put the result between quotes, so quotes inside the text are dropped to keep the outer
// pair the only one.
std::string without_quotes(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '"') out += c;
  return out;
}

std::string wrapped(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Empty when no box is ticked; otherwise the order is fixed, as in "case:path:".
std::string match_prefix(const AdvancedSearchState& s) {
  std::string p;
  if (s.match_case) p += "case:";
  if (s.match_whole_words) p += "ww:";
  if (s.match_path) p += "path:";
  return p;
}

// A single word needs no group. Several become one part, so the OR stays among them, and the
// prefix is repeated on each: jpg and png with "case:" give <case:jpg|case:png> if quoting leaves
// them unchanged.
void add_any_words(std::vector<std::string>& parts, std::string_view text, const std::string& prefix) {
  const std::vector<std::string_view> words = words_of(text);
  if (words.empty()) return;
  if (words.size() == 1) {
    parts.push_back(prefix + quote_query_value(words[0]));
    return;
  }
  std::string group = "<";
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) group += '|';
    group += prefix + quote_query_value(words[i]);
  }
  parts.push_back(group + ">");
}

void add_location(std::vector<std::string>& parts, const AdvancedSearchState& s) {
  std::string_view path = trim_white_space(s.location);
  if (path.empty()) return;
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // Trailing slashes are gone by now, except that "/" itself stays. For "/home/work/" this gives
  // parent:"/home/work", while the subfolder form below gives "/home/work/" with its slash back.
  if (!s.include_subfolders) {
    parts.push_back("parent:" + wrapped(path));
    return;
  }
  std::string folder(path);
  if (!folder.ends_with('/')) folder += '/';
  parts.push_back(wrapped(folder));
}

void add_extensions(std::vector<std::string>& parts, std::string_view text) {
  std::string items;
  size_t start = 0;
  // The loop runs one step past the end so that the last piece is closed like the others. ".pdf,
  // docx" yields ".pdf", an empty piece and "docx", and so "ext:pdf;docx".
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != ';' && text[i] != ',' && text[i] != ' ') continue;
    std::string_view piece = trim_white_space(text.substr(start, i - start));
    while (!piece.empty() && piece.front() == '.') piece.remove_prefix(1);
    if (!piece.empty()) {
      if (!items.empty()) items += ';';
      items += piece;
    }
    start = i + 1;
  }
  if (!items.empty()) parts.push_back("ext:" + items);
}

void add_size(std::vector<std::string>& parts, std::string_view op, std::string_view text, std::uint64_t unit) {
  static constexpr std::string_view kUnits[] = {"", "kb", "mb", "gb"};
  const std::string_view number = trim_white_space(text);
  // Text that is not a number adds no part, so a half-typed size does not reach the query. "10"
  // with unit 2 and "size:>=" gives "size:>=10mb".
  if (number.empty() || !is_size_number(number)) return;
  parts.push_back(std::string(op) + std::string(number) + std::string(unit < 4 ? kUnits[unit] : ""));
}

void add_date(std::vector<std::string>& parts, std::string_view op, bool on, std::string_view text) {
  const std::string_view date = trim_white_space(text);
  if (on && !date.empty()) parts.push_back(std::string(op) + std::string(date));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns `i` itself when no digit stands there, which is how is_size_number notices a missing
// exponent.
size_t skip_digits(std::string_view s, size_t i) {
  while (i < s.size() && is_digit(s[i])) ++i;
  return i;
}

}  // namespace

std::string date_field_text(const CivilDate& day) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", static_cast<long long>(day.year), day.month, day.day);
  return buf;
}

AdvancedSearchState default_advanced_search_state(const CivilDate& today) {
  AdvancedSearchState s;
  s.date_from = s.date_to = date_field_text(today);
  return s;
}

void clear_advanced_search(AdvancedSearchState& state, const CivilDate& today) {
  // The assignment below replaces the whole state, so the tab is saved first. `browse` is replaced
  // too, which lets go of a request still waiting.
  const std::uint8_t tab = state.tab;
  state = default_advanced_search_state(today);
  state.tab = tab;
  state.open = true;
}

bool is_size_number(std::string_view text) {
  std::string_view s = trim_white_space(text);
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (iequals_ascii(s, "inf") || iequals_ascii(s, "infinity") || iequals_ascii(s, "nan")) return true;
  size_t i = skip_digits(s, 0);
  // Counts digits on both sides of the point, so "5." and ".5" pass and "." fails. For "1.5e3",
  // `i` goes 1, 3, 5 and ends at the text's length.
  size_t digits = i;
  if (i < s.size() && s[i] == '.') {
    const size_t fraction = i + 1;
    i = skip_digits(s, fraction);
    digits += i - fraction;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t exponent = i;
    i = skip_digits(s, i);
    // An "e" needs at least one digit after it: "1e" and "1e+" are refused.
    if (i == exponent) return false;
  }
  return i == s.size();
}

std::string compose_advanced_query(const AdvancedSearchState& s) {
  const std::string p = match_prefix(s);
  std::vector<std::string> parts;
  if (s.show_kind == 1) parts.emplace_back("file:");
  if (s.show_kind == 2) parts.emplace_back("folder:");
  // Each word is a part of its own, so all must match. "report 2024" with match_case gives
  // case:report case:2024 when no quoting is needed.
  for (std::string_view w : words_of(s.all_words)) parts.push_back(p + quote_query_value(w));
  if (std::string_view phrase = trim_white_space(s.exact_phrase); !phrase.empty())
    parts.push_back(p + wrapped(without_quotes(phrase)));
  add_any_words(parts, s.any_words, p);
  // The "!" comes before the prefix so that it negates the whole term, as in "!case:old".
  for (std::string_view w : words_of(s.none_words)) parts.push_back("!" + p + quote_query_value(w));
  if (std::string_view pattern = trim_white_space(s.name_pattern); !pattern.empty())
    parts.push_back(s.pattern_is_regex ? p + "regex:" + wrapped(without_quotes(pattern))
                                       : p + quote_query_value(pattern));
  add_location(parts, s);
  add_extensions(parts, s.extensions);
  add_size(parts, "size:>=", s.size_min, s.size_unit);
  add_size(parts, "size:<=", s.size_max, s.size_unit);
  add_date(parts, "dm:>=", s.date_from_on, s.date_from);
  add_date(parts, "dm:<=", s.date_to_on, s.date_to);
  // Only the case option carries over to file contents; the whole-word and path options apply to
  // the name parts.
  if (std::string_view content = trim_white_space(s.content_text); !content.empty())
    parts.push_back((s.match_case ? "case:content:" : "content:") + wrapped(without_quotes(content)));
  std::string query;
  for (const std::string& part : parts) {
    if (!query.empty()) query += ' ';
    query += part;
  }
  return query;
}

AdvancedSearchResult advanced_search_result(const AdvancedSearchState& state) {
  return {compose_advanced_query(state), state.filter};
}

void start_browse(AdvancedSearchState& state, FileChooser& chooser, std::string parent_window,
                  std::function<void()> on_answer) {
  if (state.browse) return;
  ChooserQuestion question;
  question.kind = ChooserKind::choose_folder;
  question.parent_window = std::move(parent_window);
  state.browse = chooser.ask(question, std::move(on_answer));
}

std::optional<std::string> take_browse_answer(AdvancedSearchState& state) {
  if (!state.browse) return std::nullopt;
  std::optional<ChooserAnswer> answer = state.browse->answer()->peek();
  if (!answer) return std::nullopt;
  // The slot is freed before the outcome is looked at, so another browse can start after a cancel
  // or a failure too.
  state.browse.reset();
  if (answer->outcome == ChooserOutcome::chosen) state.location = lossy_utf8(answer->path);
  if (answer->outcome == ChooserOutcome::unavailable) return std::move(answer->message);
  return std::nullopt;
}

}  // namespace nv
