/*
 * Exercises the search history: its text form, the check an entry passes, and the file that holds
 * it. Text is first parsed and written in memory; the fixture then opens a history in a temporary
 * folder, adds, clears or changes options, and reads the bytes back. The SearchHistory record
 * carries the state between calls: whether the file was loaded, whether it may be written, the
 * limit, and the entries with the newest first. A file with a foreign first line makes the record
 * unwritable, and later calls then change memory alone.
 */
#include "core/settings/search_history.h"

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace nv {
namespace {

namespace fs = std::filesystem;

// Apart from its line ending, the first line of a file must equal this text exactly. One trailing
// space is enough to make the file another version.
const std::string kHeader = "#nvfind-history 1\n";

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// call sees the whole file.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Builds a record line in the writer's field order. With the default fields it equals what the
// writer emits for HistoryEntry{"x", 0}, so it serves both as parser input and as expected output.
std::string line(const std::string& query, const std::string& fields = "case=0\tregex=0\twhole_word=0\tpath=0\tfilter=0") {
  return query + "\t" + fields + "\n";
}

std::vector<std::string> queries(const std::vector<HistoryEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.query);
  return out;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(HistoryText, LinesAreReadLeniently) {
  // A bad line costs only itself, and reading goes on with the next one. A line needs each of the
  // five keys exactly once and no other; flags must be 0 or 1 and the filter at most 7. The
  // overflow row holds 2^64, which would wrap to 0 and pass as a good filter if the parser did not
  // notice it.
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> want;  // queries loaded, in order
  };
  const std::string ok = "case=0\tregex=0\twhole_word=0\tpath=0\tfilter=0";
  const Case cases[] = {
      {"plain", kHeader + line("a") + line("b"), {"a", "b"}},
      {"CR LF everywhere", "#nvfind-history 1\r\na\t" + ok + "\r\nb\t" + ok + "\r\n", {"a", "b"}},
      {"last line without LF", kHeader + "a\t" + ok, {"a"}},
      {"fields in another order", kHeader + line("a", "filter=3\tpath=1\twhole_word=0\tregex=1\tcase=0"), {"a"}},
      {"case 2", kHeader + line("x", "case=2\tregex=0\twhole_word=0\tpath=0\tfilter=0") + line("a"), {"a"}},
      {"case empty", kHeader + line("x", "case=\tregex=0\twhole_word=0\tpath=0\tfilter=0") + line("a"), {"a"}},
      {"case twice", kHeader + line("x", "case=0\tcase=0\tregex=0\twhole_word=0\tpath=0\tfilter=0"), {}},
      {"unknown key", kHeader + line("x", ok + "\tcolor=1"), {}},
      {"key in other case", kHeader + line("x", "Case=0\tregex=0\twhole_word=0\tpath=0\tfilter=0"), {}},
      {"no filter", kHeader + line("x", "case=0\tregex=0\twhole_word=0\tpath=0"), {}},
      {"piece without =", kHeader + line("x", ok + "\tjunk"), {}},
      {"no TAB", kHeader + "just a query\n" + line("a"), {"a"}},
      {"not UTF-8", kHeader + line("bad\xff") + line("a"), {"a"}},
      {"filter +3", kHeader + line("a", "case=0\tregex=0\twhole_word=0\tpath=0\tfilter=+3"), {"a"}},
      {"filter 8", kHeader + line("x", "case=0\tregex=0\twhole_word=0\tpath=0\tfilter=8"), {}},
      {"filter -1", kHeader + line("x", "case=0\tregex=0\twhole_word=0\tpath=0\tfilter=-1"), {}},
      {"filter +", kHeader + line("x", "case=0\tregex=0\twhole_word=0\tpath=0\tfilter=+"), {}},
      {"filter overflow", kHeader + line("x", "case=0\tregex=0\twhole_word=0\tpath=0\tfilter=18446744073709551616"), {}},
      {"blank query", kHeader + line("   ") + line("a"), {"a"}},
      {"query trimmed", kHeader + line("  spaced  "), {"spaced"}},
      {"duplicates: the first (newest) wins", kHeader + line("a", "case=1\tregex=0\twhole_word=0\tpath=0\tfilter=0") + line("b") + line("a"), {"a", "b"}},
      {"empty lines skipped", kHeader + "\n\n" + line("a"), {"a"}},
  };
  for (const Case& c : cases) {
    ParsedHistory parsed = parse_history_text(c.file, 200);
    // The version is known even where every line was dropped, so a file with damaged lines is
    // still ours and not a foreign one.
    EXPECT_TRUE(parsed.known_version) << c.name;
    EXPECT_EQ(queries(parsed.entries), c.want) << c.name;
  }
  ParsedHistory first = parse_history_text(kHeader + line("a", "filter=3\tpath=1\twhole_word=0\tregex=1\tcase=0"), 200);
  ASSERT_EQ(first.entries.size(), 1u);
  // After the query the members are filter, case, regex, whole_word and path. That is not the
  // order in the file, so {3, 0, 1, 0, 1} shows each value was placed by its key and not by its
  // position.
  EXPECT_EQ(first.entries[0], (HistoryEntry{"a", 3, 0, 1, 0, 1}));
  ParsedHistory dup = parse_history_text(kHeader + line("a", "case=1\tregex=0\twhole_word=0\tpath=0\tfilter=0") + line("a"), 200);
  EXPECT_EQ(dup.entries[0].case_sensitive, 1) << "the earlier line's flags";
}

TEST(HistoryText, ForeignFirstLinesAreAnotherVersion) {
  // An empty file and a file that starts straight with entries lack the header too, so they are
  // treated like version 2.
  for (const std::string& file : {std::string(), std::string("#nvfind-history 2\n") + line("a"),
                                 line("a"), std::string("#nvfind-history 1 \n"), std::string("\n#nvfind-history 1\n")}) {
    EXPECT_FALSE(parse_history_text(file, 200).known_version) << file;
  }
}

TEST(HistoryText, LimitKeepsTheNewest) {
  std::string file = kHeader;
  for (const char* q : {"1", "2", "3", "4", "5"}) file += line(q);
  EXPECT_EQ(queries(parse_history_text(file, 3).entries), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(queries(parse_history_text(file, 0).entries), std::vector<std::string>{});
}

TEST(HistoryText, WriterEmitsTheFieldsInItsOrder) {
  EXPECT_EQ(history_file_text({HistoryEntry{"ab c", 6, 1, 0, 1, 0}, HistoryEntry{"x", 0}}),
            kHeader + "ab c\tcase=1\tregex=0\twhole_word=1\tpath=0\tfilter=6\n" + line("x"));
  // What the writer emits reads back the same.
  std::vector<HistoryEntry> entries{{"صور الرحلة 2025", 6, 0, 1, 1, 0}, {"Budget", 3, 1, 1, 1, 1}};
  EXPECT_EQ(parse_history_text(history_file_text(entries), 200).entries, entries);
}

TEST(HistoryEntryCheck, Table) {
  const std::string beh = "\u0628";  // two bytes, one character
  struct Case {
    std::string query;
    std::uint64_t filter;
    std::optional<std::string> want;
  };
  // The limit of 500 counts characters left after trimming: 500 times beh is 1000 bytes and
  // passes, 501 times is refused. Trimming also takes the wide space U+3000, so a query of nothing
  // else is blank. Control characters inside a query refuse the whole entry instead of being
  // removed.
  const Case cases[] = {
      {repeat("a", 500), 0, repeat("a", 500)},
      {repeat("a", 501), 0, std::nullopt},
      {repeat(beh, 500), 0, repeat(beh, 500)},  // characters, not bytes
      {repeat(beh, 501), 0, std::nullopt},
      {"  " + repeat("a", 500) + "\u3000", 0, repeat("a", 500)},  // counted after trimming
      {"a\u0085b", 0, std::nullopt},  // C1 control
      {"a\x7f" "b", 0, std::nullopt},
      {"a\x1f" "b", 0, std::nullopt},
      {"a\u009f", 0, std::nullopt},
      {"a\u00a0b", 0, "a\u00a0b"},  // a no-break space inside is text
      {"", 0, std::nullopt},
      {" \t ", 0, std::nullopt},
      {"\u3000", 0, std::nullopt},
      {"x", 7, "x"},
      {"x", 8, std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = check_history_entry(HistoryEntry{c.query, c.filter});
    EXPECT_EQ(got.has_value(), c.want.has_value()) << c.query.substr(0, 20) << " filter " << c.filter;
    // A mismatch was already reported above, so the text is compared only when both sides hold a
    // value to dereference.
    if (got && c.want) {
      EXPECT_EQ(got->query, *c.want);
    }
  }
}

// Every test has its own folder, so dir_.names() lists just what the test and the calls it made
// left there. The open() helper always uses the same path, which lets a second call play the next
// start of the program.
class HistoryFileTest : public ::testing::Test {
 protected:
  std::string path() const { return dir_ / "history.txt"; }
  SearchHistory open(std::uint64_t limit = 50, bool keep = true) { return open_history(path(), limit, keep); }

  testing::TempDir dir_{"nvfind-history"};
};

TEST_F(HistoryFileTest, MissingFileStartsEmptyAndTheFirstAddCreatesIt) {
  SearchHistory h = open_history(dir_ / "deeper/folder/history.txt", 50, true);
  EXPECT_TRUE(h.loaded);
  EXPECT_TRUE(h.writable);
  EXPECT_TRUE(h.entries.empty());
  // The entry is trimmed before it is saved, and saving creates both missing folders. The 1 after
  // the filter is the case flag, as the line below shows.
  ASSERT_TRUE(add_history_entry(h, HistoryEntry{" report ", 3, 1}).has_value());
  EXPECT_EQ(slurp(dir_ / "deeper/folder/history.txt"), kHeader + line("report", "case=1\tregex=0\twhole_word=0\tpath=0\tfilter=3"));
}

TEST_F(HistoryFileTest, AnotherVersionIsCopiedAsideAndNeverOverwritten) {
  const std::string foreign = "#nvfind-history 2\nsomething\tnew=1\n";
  write_file(path(), foreign);
  SearchHistory h = open();
  EXPECT_TRUE(h.entries.empty());
  EXPECT_FALSE(h.writable);
  EXPECT_EQ(slurp(dir_ / "history.txt.unknown-version0.bak"), foreign);
  ASSERT_TRUE(add_history_entry(h, HistoryEntry{"abc"}).has_value());
  EXPECT_EQ(h.entries.size(), 1u) << "kept in memory for this run";
  EXPECT_EQ(slurp(path()), foreign) << "no save of this run changes the file";
  // Clearing reports success although the file stays as it is: an unwritable history is not an
  // error for the caller.
  ASSERT_TRUE(clear_history(h).has_value());
  EXPECT_EQ(slurp(path()), foreign);

  // The next start finds its copy and makes no second one.
  SearchHistory again = open();
  EXPECT_FALSE(again.writable);
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"history.txt", "history.txt.unknown-version0.bak"}));
}

TEST_F(HistoryFileTest, BackupNamesSkipOtherFilesAndRunOut) {
  write_file(dir_ / "history.txt.unknown-version0.bak", "older copy");
  // Number 0 is taken by a file with other bytes, so the copy goes to number 1. A taken name is
  // reused only when it already holds the same bytes, as the previous test shows.
  write_file(path(), "");
  SearchHistory h = open();
  EXPECT_FALSE(h.writable);
  EXPECT_EQ(slurp(dir_ / "history.txt.unknown-version1.bak"), "") << "an empty file is another version too";
  EXPECT_EQ(slurp(dir_ / "history.txt.unknown-version0.bak"), "older copy");

  // Every name the backup may use is filled with bytes that differ from "new bytes", so no free
  // name and no matching copy is left.
  for (int n = 0; n < kHistoryBackupNames; ++n) {
    write_file(dir_ / ("history.txt.unknown-version" + std::to_string(n) + ".bak"), "taken");
  }
  auto backup = back_up_foreign_history(path(), "new bytes");
  ASSERT_FALSE(backup.has_value());
  EXPECT_EQ(backup.error().message(), "history backup names exhausted");
  // The backup is named after the history file's own name.
  auto other = back_up_foreign_history(dir_ / "recent.list", "x");
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(*other, dir_ / "recent.list.unknown-version0.bak");
}

TEST_F(HistoryFileTest, UnreadableFileIsLeftAloneWithoutACopy) {
  fs::create_directories(path());  // reading a folder fails, and not as "missing"
  SearchHistory h = open();
  EXPECT_FALSE(h.writable);
  EXPECT_TRUE(h.entries.empty());
  ASSERT_TRUE(add_history_entry(h, HistoryEntry{"abc"}).has_value()) << "saving does nothing";
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"history.txt"});
}

TEST_F(HistoryFileTest, LoadingKeepsFileOrderUpToTheLimit) {
  std::string file = kHeader;
  for (const char* q : {"e", "d", "c", "b", "a"}) file += line(q);
  write_file(path(), file);
  EXPECT_EQ(queries(open(3).entries), (std::vector<std::string>{"e", "d", "c"}));
  EXPECT_TRUE(open(50, /*keep=*/false).entries.empty()) << "not loaded while searches are not kept";
  // A limit above 200 is cut when the history is opened, so the record never starts with more than
  // the file format's readers are asked for here.
  EXPECT_EQ(open(500).limit, 200u);
}

TEST_F(HistoryFileTest, AddingMovesTheQueryToTheFront) {
  SearchHistory h = open();
  ASSERT_TRUE(add_history_entry(h, HistoryEntry{"abc", 0, 0}).has_value());
  ASSERT_TRUE(add_history_entry(h, HistoryEntry{"x"}).has_value());
  // Only the query decides whether an entry is already there. The new flag replaces the old one
  // and abc moves ahead of x, without a second abc.
  ASSERT_TRUE(add_history_entry(h, HistoryEntry{"abc", 0, 1}).has_value());
  EXPECT_EQ(h.entries, (std::vector<HistoryEntry>{{"abc", 0, 1}, {"x"}}));
  EXPECT_EQ(parse_history_text(slurp(path()), 200).entries, h.entries);

  // The same entry again: the list stays, the file is written again.
  fs::remove(path());
  ASSERT_TRUE(add_history_entry(h, HistoryEntry{"abc", 0, 1}).has_value());
  EXPECT_EQ(h.entries.size(), 2u);
  EXPECT_EQ(parse_history_text(slurp(path()), 200).entries, h.entries);

  // Refused entries change nothing.
  ASSERT_TRUE(add_history_entry(h, HistoryEntry{"   "}).has_value());
  ASSERT_TRUE(add_history_entry(h, HistoryEntry{"tab\there"}).has_value());
  EXPECT_EQ(h.entries.size(), 2u);

  // The list is cut to the limit.
  h.limit = 2;
  // The list was abc, x. Putting new in front makes three, and the limit of 2 drops x, the oldest.
  ASSERT_TRUE(add_history_entry(h, HistoryEntry{"new"}).has_value());
  EXPECT_EQ(queries(h.entries), (std::vector<std::string>{"new", "abc"}));
}

TEST_F(HistoryFileTest, NotKeepingOrNoRoomTouchesNothing) {
  // Either condition alone is enough to stop an add: history switched off with room for 50, or
  // switched on with room for none.
  for (auto [keep, limit] : {std::pair{false, 50}, std::pair{true, 0}}) {
    SearchHistory h = open(limit, keep);
    ASSERT_TRUE(add_history_entry(h, HistoryEntry{"abc"}).has_value());
    EXPECT_TRUE(h.entries.empty());
    EXPECT_FALSE(fs::exists(path()));
  }
}

TEST_F(HistoryFileTest, ClearingNeverCreatesTheFile) {
  SearchHistory h = open(50, /*keep=*/false);
  // Nothing is loaded while keep is false, so the entry is put in by hand to give the clearing
  // something to remove.
  h.entries = {HistoryEntry{"a"}};
  ASSERT_TRUE(clear_history(h).has_value());
  EXPECT_TRUE(h.entries.empty());
  EXPECT_FALSE(fs::exists(path()));

  write_file(path(), kHeader + line("a") + line("b"));
  SearchHistory kept = open();
  ASSERT_TRUE(clear_history(kept).has_value());
  // The header stays after clearing. A file emptied altogether would count as another version at
  // the next start and could no longer be written.
  EXPECT_EQ(slurp(path()), kHeader);
}

TEST_F(HistoryFileTest, ClearingAFileNotReadYetCopiesAnotherVersionFirst) {
  const std::string foreign = "#nvfind-history 9\n";
  write_file(path(), foreign);
  SearchHistory h = open(50, /*keep=*/false);
  EXPECT_FALSE(h.loaded);
  // The file was not read at opening, so clearing has to look at it first. Otherwise it would
  // replace a foreign file without a copy.
  ASSERT_TRUE(clear_history(h).has_value());
  EXPECT_EQ(slurp(dir_ / "history.txt.unknown-version0.bak"), foreign);
  EXPECT_EQ(slurp(path()), foreign);
}

TEST_F(HistoryFileTest, OptionsCutAndSaveOnlyWhenTheLimitGoesDown) {
  std::string file = kHeader;
  for (int i = 0; i < 30; ++i) file += line("q" + std::to_string(i));
  write_file(path(), file);
  SearchHistory h = open(50);
  ASSERT_EQ(h.entries.size(), 30u);

  ASSERT_TRUE(set_history_options(h, true, 100).has_value());
  EXPECT_EQ(slurp(path()), file) << "raising the limit saves nothing";
  ASSERT_TRUE(set_history_options(h, true, 10).has_value());
  EXPECT_EQ(h.entries.size(), 10u);
  EXPECT_EQ(parse_history_text(slurp(path()), 200).entries.size(), 10u);

  const std::string ten = slurp(path());
  // Lowering the limit and switching off in one call cuts the list in memory to 5, but the ten
  // saved entries stay in the file.
  ASSERT_TRUE(set_history_options(h, false, 5).has_value());
  EXPECT_EQ(h.entries.size(), 5u);
  EXPECT_FALSE(h.keep);
  EXPECT_EQ(slurp(path()), ten) << "turning history off leaves the file";

  // Turning it on for a history never loaded reads the file first.
  SearchHistory off = open(50, /*keep=*/false);
  // The 10 entries expected below are those still in the file, so they can only come from reading
  // it now.
  ASSERT_TRUE(set_history_options(off, true, 50).has_value());
  EXPECT_TRUE(off.loaded);
  EXPECT_EQ(off.entries.size(), 10u);
}

TEST_F(HistoryFileTest, FailedWriteLeavesTheOldFileAndNoTemporary) {
  SearchHistory h = open();
  ASSERT_TRUE(add_history_entry(h, HistoryEntry{"first"}).has_value());
  const std::string before = slurp(path());

  // A file-size limit cuts the write short, as a full disk would.
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // Passing the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
  // write fail with an error that the code can handle.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  // The header takes 18 bytes and the new query about 220, so the write must break off at 40.
  small.rlim_cur = 40;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto saved = add_history_entry(h, HistoryEntry{repeat("long query ", 20)});
  // Limit and handler are put back before the first check, since a failing ASSERT leaves the test
  // at once and would pass them on to later tests.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(saved.has_value());
  EXPECT_FALSE(saved.error().message().empty());
  EXPECT_EQ(h.entries.size(), 2u) << "the entry stays in memory";
  EXPECT_EQ(slurp(path()), before);
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"history.txt"});
}

TEST_F(HistoryFileTest, FolderThatCannotBeMadeIsAnError) {
  write_file(dir_ / "blocker", "a file where the folder should be");
  // Opening below a plain file does not make the history unwritable; the trouble shows as an error
  // when the first add tries to create the folder.
  SearchHistory h = open_history(dir_ / "blocker/history.txt", 50, true);
  auto saved = add_history_entry(h, HistoryEntry{"abc"});
  EXPECT_FALSE(saved.has_value());
}

TEST_F(HistoryFileTest, MemoryOnlyHistoryNeverTouchesFiles) {
  SearchHistory h = open_history(std::nullopt, 50, true);
  ASSERT_TRUE(add_history_entry(h, HistoryEntry{"abc"}).has_value());
  ASSERT_TRUE(clear_history(h).has_value());
  EXPECT_TRUE(dir_.names().empty());
}

}  // namespace
}  // namespace nv
