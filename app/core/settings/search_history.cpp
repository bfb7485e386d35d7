/*
 * Keeps a list of recent searches, newest first, in memory and in a text file with a header line
 * and one line per entry. Opening loads the file if the history is to be kept; adding, clearing or
 * lowering the limit changes the list and rewrites the whole file through a temporary one. A file
 * that can't be read or has a different header turns writable off, and from then on saves succeed
 * without touching the disk. Typed and loaded entries pass the same check.
 */
#include "core/settings/search_history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "core/base/fresh_file.h"
#include "core/base/parse_decimal.h"
#include "core/base/paths.h"
#include "core/base/read_file.h"
#include "core/base/text.h"
#include "core/base/unicode.h"
#include "core/base/unique_fd.h"

namespace nv {

namespace {

std::atomic<std::uint64_t> g_temp_counter{0};

// Covers DEL and the range up to 0x9F as well as the codes below 0x20, which include the tab and
// LF that delimit the file's fields and lines.
bool is_control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// The next line of `rest` without its LF and one trailing CR; `rest` moves past it.
std::string_view next_line(std::string_view& rest) {
  // Without an LF the whole remainder is the line and the rest becomes empty, so a last line that
  // was never terminated is still read.
  const std::size_t lf = rest.find('\n');
  std::string_view line = rest.substr(0, lf);
  rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::optional<std::uint8_t> parse_flag(std::string_view v) {
  if (v == "0") return 0;
  if (v == "1") return 1;
  return std::nullopt;
}

// Decimal, an optional leading "+", at least one digit, no overflow.
std::optional<std::uint64_t> parse_filter(std::string_view v) { return parse_decimal<std::uint64_t>(v); }

// One entry line, or none when any part of it is off.
std::optional<HistoryEntry> parse_entry_line(std::string_view line) {
  if (!is_valid_utf8(line)) return std::nullopt;
  std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return std::nullopt;
  HistoryEntry e;
  e.query = std::string(line.substr(0, tab));
  // One bit per key, 1+2+4+8+16 = 31. The keys may come in any order, but each must appear exactly
  // once for the line to count.
  enum : unsigned { kCase = 1, kRegex = 2, kWhole = 4, kPath = 8, kFilter = 16, kAll = 31 };
  unsigned seen = 0;
  std::string_view rest = line.substr(tab + 1);
  while (true) {
    tab = rest.find('\t');
    const std::string_view piece = rest.substr(0, tab);
    const std::size_t eq = piece.find('=');
    // A trailing tab leaves an empty last piece, which has no "=" and so rejects the line.
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = piece.substr(0, eq);
    const std::string_view value = piece.substr(eq + 1);
    unsigned bit = 0;
    std::uint8_t* flag = nullptr;
    if (key == "case") {
      bit = kCase, flag = &e.case_sensitive;
    } else if (key == "regex") {
      bit = kRegex, flag = &e.regex;
    } else if (key == "whole_word") {
      bit = kWhole, flag = &e.whole_word;
    } else if (key == "path") {
      bit = kPath, flag = &e.path;
    } else if (key == "filter") {
      bit = kFilter;
    } else {
      return std::nullopt;
    }
    if (seen & bit) return std::nullopt;
    seen |= bit;
    if (flag != nullptr) {
      auto v = parse_flag(value);
      if (!v) return std::nullopt;
      *flag = *v;
    } else {
      auto v = parse_filter(value);
      if (!v) return std::nullopt;
      e.filter = *v;
    }
    // tab still holds the position found at the top of this round; none means that piece was the
    // last.
    if (tab == std::string_view::npos) break;
    rest = rest.substr(tab + 1);
  }
  if (seen != kAll) return std::nullopt;
  return check_history_entry(std::move(e));
}

// Any failure of stat counts as "not there", not just a missing file.
bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

Result<void> write_and_sync(int fd, std::string_view bytes, const std::string& path) {
  if (auto written = write_whole(fd, bytes, path); !written) return written;
  if (::fsync(fd) != 0) return fail(IoError::from_errno(errno, path));
  return {};
}

}  // namespace

SearchHistory open_history(std::optional<std::string> file_path, std::uint64_t limit, bool keep) {
  SearchHistory h;
  h.file_path = std::move(file_path);
  h.limit = std::min(limit, kHistoryLimitMax);
  h.keep = keep;
  // The limit is already in place, because loading cuts the entries to it.
  if (keep) load_history(h);
  return h;
}

std::optional<HistoryEntry> check_history_entry(HistoryEntry entry) {
  const std::string_view trimmed = trim_white_space(entry.query);
  if (trimmed.empty() || entry.filter > kHistoryFilterMax) return std::nullopt;
  std::size_t chars = 0;
  for (std::size_t pos = 0; pos < trimmed.size();) {
    // Counts code points, not bytes, and a query of exactly kHistoryQueryMaxChars passes.
    if (is_control(decode_utf8(trimmed, pos)) || ++chars > kHistoryQueryMaxChars) return std::nullopt;
  }
  // trimmed points into entry.query, so a separate string is built before the query is
  // overwritten.
  entry.query = std::string(trimmed);
  return entry;
}

ParsedHistory parse_history_text(std::string_view bytes, std::uint64_t limit) {
  ParsedHistory out;
  std::string_view rest = bytes;
  // An empty file counts as an unknown version too, since it has no header to compare.
  if (bytes.empty() || next_line(rest) != kHistoryHeader) return out;
  out.known_version = true;
  while (!rest.empty()) {
    auto entry = parse_entry_line(next_line(rest));
    // A bad line is skipped by itself and the lines after it are still read; once the limit is
    // reached, further entries are ignored.
    if (!entry || out.entries.size() >= limit) continue;
    // The first line with a given query wins, which is the newest because new entries go to the
    // front.
    const bool repeated = std::any_of(out.entries.begin(), out.entries.end(),
                                      [&](const HistoryEntry& e) { return e.query == entry->query; });
    if (!repeated) out.entries.push_back(std::move(*entry));
  }
  return out;
}

std::string history_file_text(const std::vector<HistoryEntry>& entries) {
  std::string text(kHistoryHeader);
  text += '\n';
  // Nothing is escaped: check_history_entry refuses control characters, so a query that passed it
  // can't contain the tab or LF used here as delimiters.
  for (const HistoryEntry& e : entries) {
    text += e.query;
    text += "\tcase=";
    text += e.case_sensitive ? '1' : '0';
    text += "\tregex=";
    text += e.regex ? '1' : '0';
    text += "\twhole_word=";
    text += e.whole_word ? '1' : '0';
    text += "\tpath=";
    text += e.path ? '1' : '0';
    text += "\tfilter=";
    text += std::to_string(e.filter);
    text += '\n';
  }
  return text;
}

Result<std::string> back_up_foreign_history(const std::string& file_path, std::string_view bytes) {
  const std::string folder = parent_folder(file_path);
  const std::string base(last_path_component(file_path));
  // For a file named "h" the names tried are "h.unknown-version0.bak", then
  // "h.unknown-version1.bak", and so on up to the fixed count.
  for (int n = 0; n < kHistoryBackupNames; ++n) {
    const std::string name = base + ".unknown-version" + std::to_string(n) + ".bak";
    const std::string path = join_path(folder, name);
    // O_EXCL makes creating the file and claiming the name one step, so an existing backup is
    // never overwritten.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() >= 0) {
      if (auto written = write_and_sync(fd.get(), bytes, path); !written) {
        // A cut copy would pass for a backup; the next run tries again.
        fd = UniqueFd();
        ::unlink(path.c_str());
        return fail(written.error());
      }
      return path;
    }
    // Just a taken name moves on to the next number; other errors would most likely repeat, so
    // they end the search.
    if (errno != EEXIST) return fail(IoError::from_errno(errno, path));
    // A backup with the same bytes is reused, so starting repeatedly with the same foreign file
    // doesn't use up the names.
    auto existing = read_file(path, kHistoryFileMaxBytes);
    if (existing && *existing == bytes) return path;
  }
  return fail(IoError::other("history backup names exhausted"));
}

void load_history(SearchHistory& history) {
  // Set before anything can fail, so later calls that test loaded don't repeat a failed read.
  history.loaded = true;
  if (!history.file_path) return;
  auto bytes = read_file(*history.file_path, kHistoryFileMaxBytes);
  if (!bytes) {
    // A missing file is the normal first start and leaves saving on. After any other error saving
    // is turned off, so that a file whose content is unknown isn't replaced.
    if (bytes.error().kind() != IoErrorKind::not_found) history.writable = false;
    return;
  }
  ParsedHistory parsed = parse_history_text(*bytes, history.limit);
  if (!parsed.known_version) {
    // Turned off whether or not the copy below succeeds, so the foreign file itself stays as it
    // is.
    history.writable = false;
    history.entries.clear();
    (void)back_up_foreign_history(*history.file_path, *bytes);  // a failed copy is not reported
    return;
  }
  history.entries = std::move(parsed.entries);
}

Result<void> save_history(const SearchHistory& history) {
  // Reported as success: a caller can't tell from the result that nothing was written.
  if (!history.writable || !history.file_path) return {};
  const std::string& final_path = *history.file_path;
  const std::string folder = parent_folder(final_path);
  if (auto made = create_folders(folder); !made) return made;
  // The pid keeps processes that share the settings folder apart; the counter
  // keeps this process's saves apart.
  const std::string temp = (folder == "/" ? std::string() : folder) + "/.history-" + std::to_string(::getpid()) +
                           "-" + std::to_string(g_temp_counter.fetch_add(1)) + ".tmp";
  return replace_through_temp(temp, final_path, history_file_text(history.entries));
}

Result<void> add_history_entry(SearchHistory& history, HistoryEntry entry) {
  // open_history and set_history_options load the file when they turn keep on, so the saved
  // entries have been read before the first one is added.
  if (!history.keep || history.limit == 0) return {};
  auto checked = check_history_entry(std::move(entry));
  if (!checked) return {};
  // An entry identical to the newest leaves the list alone, but the save below still runs.
  if (history.entries.empty() || history.entries.front() != *checked) {
    // Matches on the query alone, so searching "a" again with regex on replaces the earlier "a"
    // and moves it to the front.
    std::erase_if(history.entries, [&](const HistoryEntry& e) { return e.query == checked->query; });
    history.entries.insert(history.entries.begin(), std::move(*checked));
    if (history.entries.size() > history.limit) history.entries.resize(history.limit);
  }
  return save_history(history);
}

Result<void> clear_history(SearchHistory& history) {
  if (!history.loaded) {
    // With no file there is nothing to clear on disk, and returning here avoids creating one.
    if (history.file_path && !file_exists(*history.file_path)) {
      history.entries.clear();
      return {};
    }
    // Loading first finds out whether the file may be written; one of an unknown version is copied
    // and left in place rather than emptied.
    load_history(history);
  }
  history.entries.clear();
  if (history.file_path && !file_exists(*history.file_path)) return {};
  return save_history(history);
}

Result<void> set_history_options(SearchHistory& history, bool keep, std::uint64_t limit) {
  history.keep = keep;
  const std::uint64_t old_limit = history.limit;
  history.limit = std::min(limit, kHistoryLimitMax);
  // Runs after the limit is set, so a longer file is cut while being read; the resize below
  // handles entries that were already in memory.
  if (keep && !history.loaded) load_history(history);
  if (history.entries.size() > history.limit) history.entries.resize(history.limit);
  // Going from 100 to 50 rewrites the file so that it drops the surplus too. Raising the limit
  // changes no entry and needs no write, and with keep off the file is left alone.
  if (keep && history.limit < old_limit) return save_history(history);
  return {};
}

}  // namespace nv
