/*
 * Tests the scan benchmark in three parts: parsing of its options, the text report it makes for
 * real folder trees, and the sink that counts the bytes of an index file. The report tests build a
 * tree in a temporary folder, pass a command line to scan_benchmark_report, split the text with
 * lines_of and pick numbers out of it with field, so they depend on the order and spelling of the
 * report's lines. Expected counts come from elsewhere where possible, such as `find` or a size
 * computed from the file layout.
 */
#include "core/jobs/scan_benchmark.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/base/unicode.h"
#include "core/index/index_file.h"
#include "core/index/index_store.h"
#include "core/jobs/scan_benchmark_options.h"
#include "core/jobs/scan_benchmark_sink.h"
#include "core/index/entry_names.h"
#include "core/index/name_order.h"
#include "core/scan/memory_limit.h"
#include "core/scan/scan_fixtures.h"

namespace nv {
namespace {

using testing::make_dir;
using testing::make_file;
using testing::make_link;
using testing::ScanTempDir;

// A program name goes in front, as in argv, so the options under test start at index 1.
std::vector<std::string> args_of(std::initializer_list<std::string> a) {
  std::vector<std::string> v = {"nvfind"};
  v.insert(v.end(), a);
  return v;
}

// Works on newline-ended lines: "a\nb\n" gives two elements, with no empty one after the last
// newline.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    lines.push_back(text.substr(pos, nl - pos));
    pos = nl + 1;
  }
  return lines;
}

// The number in "key=value" of a line.
std::uint64_t field(const std::string& line, const std::string& key) {
  // The blank put in front lets a key at the very start of the line match too. Searching for "
  // key=" keeps "bytes" from matching inside "heap_bytes=".
  const std::string text = " " + line;
  size_t at = text.find(" " + key + "=");
  // A missing key gives the largest value instead of an exception, so a comparison with a real
  // count fails and shows an impossible number.
  if (at == std::string::npos) return UINT64_MAX;
  // The 2 skips the blank and the "=". stoull stops at the first character that is not a digit, so
  // "12.5" reads as 12.
  return std::stoull(text.substr(at + key.size() + 2));
}

// Whether the value of "key=" has exactly `decimals` digits after its point.
bool has_decimals(const std::string& line, const std::string& key, size_t decimals) {
  size_t at = line.find(key + "=");
  if (at == std::string::npos) return false;
  size_t dot = line.find('.', at);
  size_t end = line.find(' ', at);
  if (end == std::string::npos) end = line.size();
  // The value ends at the next blank or at the end of the line. In "seconds=0.123456 entries=3"
  // the point is followed by six characters before the blank. A point beyond that blank belongs to
  // another value and does not count.
  return dot != std::string::npos && dot < end && end - dot - 1 == decimals;
}

// How many paths `find DIR` prints.
std::uint64_t find_count(const std::string& dir) {
  // One "x" is printed per path and the bytes are counted, so a name with a newline or a broken
  // character still counts once. DIR itself is included.
  std::string cmd = "find '" + dir + "' -printf x 2>/dev/null | wc -c";
  FILE* f = ::popen(cmd.c_str(), "r");
  unsigned long long n = 0;
  // A failed command gives 0, which cannot equal a benchmark count, because the folder itself is
  // already one entry.
  if (f == nullptr || std::fscanf(f, "%llu", &n) != 1) n = 0;
  if (f) ::pclose(f);
  return n;
}

// Makes 5012 entries with the root: 12 outside the loop and 5000 in "many". Three names have the
// extension pdf in different cases, while the file called just "pdf" has none. Others hold a byte
// that is not UTF-8, a name of 251 bytes, letters whose lower case differs in length, and a link
// to a folder. The tests count on these numbers, so a new file here changes their expectations.
void make_mixed_tree(const ScanTempDir& tmp) {
  make_dir(tmp / "Docs");
  make_file(tmp / "Docs/Report.PDF", 10);
  make_file(tmp / "Docs/notes.pdf", 11);
  make_file(tmp / "Docs/ÉTÉ.Pdf", 12);
  make_file(tmp / "Docs/pdf", 1);
  make_dir(tmp / "Docs/İstanbul");  // lower-casing changes the length
  make_file(tmp / "Docs/İstanbul/ΣΟΦΙΑ.txt");
  make_file(tmp / "bad\xff", 3);
  make_file(tmp / ("x" + std::string(250, 'y')));
  make_link("Docs", tmp / "link");
  make_dir(tmp / "many");
  for (int i = 0; i < 5000; ++i) make_file(tmp / ("many/f" + std::to_string(i)));
}

// Each row pairs a command line with the exact message. A plain file and the empty name after a
// trailing ";" are refused like a missing folder. The last row has both numbers wrong and expects
// the message about the limit, which shows that the limit is checked before the threads.
TEST(ScanBenchOptions, Errors) {
  ScanTempDir tmp;
  make_file(tmp / "file");
  const std::string d = tmp.path();
  struct Case {
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {args_of({"--bench-scan"}), "--bench-scan requires a folder"},
      {args_of({"--bench-scan", d + ";" + d + "/missing"}), "benchmark folder does not exist: " + d + "/missing"},
      {args_of({"--bench-scan", d + "/file"}), "benchmark folder does not exist: " + d + "/file"},
      {args_of({"--bench-scan", d + ";"}), "benchmark folder does not exist: "},
      // The folders are checked before the numbers.
      {args_of({"--bench-limit-mb", "0", "--bench-scan", "/no/such"}), "benchmark folder does not exist: /no/such"},
      {args_of({"--bench-scan", d, "--bench-limit-mb", "0"}), "--bench-limit-mb needs a number of MiB"},
      {args_of({"--bench-scan", d, "--bench-limit-mb"}), "--bench-limit-mb needs a number of MiB"},
      {args_of({"--bench-scan", d, "--bench-limit-mb", "+"}), "--bench-limit-mb needs a number of MiB"},
      {args_of({"--bench-scan", d, "--bench-limit-mb", "-5"}), "--bench-limit-mb needs a number of MiB"},
      {args_of({"--bench-scan", d, "--bench-limit-mb", "12MB"}), "--bench-limit-mb needs a number of MiB"},
      {args_of({"--bench-scan", d, "--bench-limit-mb", "18446744073709551616"}), "--bench-limit-mb needs a number of MiB"},
      // Fits in 64 bits, but its bytes do not.
      {args_of({"--bench-scan", d, "--bench-limit-mb", "17592186044416"}), "--bench-limit-mb needs a number of MiB"},
      {args_of({"--bench-scan", d, "--bench-threads", "0"}), "threads must be 1..64"},
      {args_of({"--bench-scan", d, "--bench-threads", "65"}), "threads must be 1..64"},
      {args_of({"--bench-scan", d, "--bench-threads", "x"}), "threads must be 1..64"},
      {args_of({"--bench-scan", d, "--bench-threads"}), "threads must be 1..64"},
      {args_of({"--bench-scan", d, "--bench-threads", "0", "--bench-limit-mb", "0"}),
       "--bench-limit-mb needs a number of MiB"},
  };
  // ASSERT ends the test when a bad command line is accepted, since there would be no error to
  // read on the next line.
  for (const Case& c : cases) {
    auto got = parse_scan_bench_options(c.args);
    ASSERT_FALSE(got) << c.want;
    EXPECT_EQ(got.error(), c.want);
  }
}

TEST(ScanBenchOptions, Values) {
  ScanTempDir tmp;
  make_dir(tmp / "b");
  // The options come in mixed order, with the switches on both sides of those that take a value,
  // so parsing must not depend on position. "+64" shows that a plus sign is allowed at the upper
  // end of the thread range.
  auto o = parse_scan_bench_options(args_of({"--bench-verify", "--bench-threads", "+64", "--bench-scan",
                                             tmp.path() + ";" + (tmp / "b"), "--bench-limit-mb", "17592186044415",
                                             "--bench-count-ext", "PDF", "--bench-legacy", "--bench-walker"}));
  ASSERT_TRUE(o) << o.error();
  EXPECT_EQ(o->folders, (std::vector<std::string>{tmp.path(), tmp / "b"}));
  EXPECT_EQ(o->threads, 64u);
  // This is 2^44 - 1, the largest limit accepted: its bytes are 2^64 - 2^20, while one MiB more
  // would be 2^64 and overflow.
  EXPECT_EQ(o->limit_mb, 17592186044415u);
  // The extension is kept as typed; ignoring case is left to the counting.
  EXPECT_EQ(o->count_ext, "PDF");
  EXPECT_TRUE(o->verify && o->legacy && o->walker);
  EXPECT_FALSE(o->lowercase_shortcut());
  EXPECT_FALSE(o->default_skips || o->walk_packages || o->schedule_legacy || o->file_table);

  // Leading zeros do not switch to octal. The largest 64-bit value still parses and the one after
  // it does not, and blanks, a minus sign or a hex prefix are refused rather than read in part.
  EXPECT_EQ(parse_bench_number("007"), 7u);
  EXPECT_EQ(parse_bench_number("+1"), 1u);
  EXPECT_EQ(parse_bench_number("18446744073709551615"), UINT64_MAX);
  for (const char* bad : {"", "+", "-", "-1", " 1", "1 ", "0x10", "18446744073709551616"})
    EXPECT_EQ(parse_bench_number(bad), std::nullopt) << bad;
}

TEST(ScanBenchmark, PrintsItsLinesAndCountsWhatFindCounts) {
  ScanTempDir tmp;
  make_mixed_tree(tmp);
  auto report = scan_benchmark_report(args_of({"--bench-scan", tmp.path(), "--bench-verify", "--bench-count-ext", "PDF",
                                               "--bench-threads", "3"}));
  ASSERT_TRUE(report) << report.error();
  std::vector<std::string> lines = lines_of(*report);
  // Six basic lines, one more for --bench-count-ext and one for --bench-verify. The optional ones
  // come last, so indexes 0 to 5 mean the same in each report test.
  ASSERT_EQ(lines.size(), 8u) << *report;
  const char* prefixes[] = {"walk seconds=", "append/collector seconds=", "sort seconds=", "cache_save seconds=",
                            "total seconds=", "index heap_bytes=", "count ext=PDF names=", "equality exact=true"};
  for (size_t i = 0; i < 8; ++i) EXPECT_TRUE(lines[i].starts_with(prefixes[i])) << lines[i];
  EXPECT_TRUE(lines[1].ends_with(" (overlaps walk)"));
  EXPECT_TRUE(lines[3].ends_with(" sink=memory-no-disk"));
  EXPECT_TRUE(lines[4].ends_with(" legacy=false threads=3 file_table_sources=0")) << lines[4];
  EXPECT_TRUE(lines[6].ends_with(" walk_packages=false")) << lines[6];

  // The count of the walk is held against `find`, against disk_rows, and against the live entries
  // of the finished index, so an entry lost between walk and index shows up too.
  const std::uint64_t entries = field(lines[0], "entries");
  EXPECT_EQ(entries, find_count(tmp.path()));
  EXPECT_EQ(entries, testing::disk_rows(tmp.path()).size());
  EXPECT_EQ(field(lines[0], "skipped"), 0u);
  EXPECT_EQ(field(lines[5], "live"), entries);
  // The file named "pdf" without a dot must stay out of this count.
  EXPECT_EQ(field(lines[6], "names"), 3u);  // Report.PDF, notes.pdf, ÉTÉ.Pdf
  EXPECT_EQ(field(lines[7], "entries"), entries);
  EXPECT_EQ(field(lines[7], "folders"), 4u);  // the root, Docs, İstanbul, many
  EXPECT_TRUE(lines[5].ends_with(" limit_mb=0 limit_hit=false")) << lines[5];
  EXPECT_TRUE(has_decimals(lines[0], "seconds", 6)) << lines[0];
  EXPECT_TRUE(has_decimals(lines[5], "bytes/entry", 1)) << lines[5];
  // With "entries/s=123.4" field would give 123, and "entries/s=123 " would not be found in the
  // line, so the two positions would differ.
  EXPECT_EQ(lines[0].find("entries/s=" + std::to_string(field(lines[0], "entries/s")) + " "),
            lines[0].find("entries/s="))
      << "entries/s is printed without decimals: " << lines[0];
}

// Each switch runs alone over the mixed tree, whose names include ones that change length in lower
// case, and the check must still find both sides equal.
TEST(ScanBenchmark, VerifyPassesWithLegacyLowerCasingToo) {
  ScanTempDir tmp;
  make_mixed_tree(tmp);
  for (const char* flag : {"--bench-legacy", "--bench-lowercase-legacy"}) {
    auto report = scan_benchmark_report(args_of({"--bench-scan", tmp.path(), "--bench-verify", flag}));
    ASSERT_TRUE(report) << flag << ": " << report.error();
    EXPECT_NE(report->find("equality exact=true"), std::string::npos) << flag;
  }
}

TEST(ScanBenchmark, TwoFoldersIntoOneStore) {
  ScanTempDir a, b;
  make_file(a / "x");
  make_dir(b / "y");
  make_file(b / "y/z");
  auto report = scan_benchmark_report(args_of({"--bench-scan", a.path() + ";" + b.path(), "--bench-verify"}));
  ASSERT_TRUE(report) << report.error();
  // Both given folders count as entries: a, a/x, b, b/y and b/y/z.
  EXPECT_EQ(field(lines_of(*report)[0], "entries"), 5u);
}

TEST(ScanBenchmark, EmptyFolderIsOneEntry) {
  ScanTempDir tmp;
  auto report = scan_benchmark_report(args_of({"--bench-scan", tmp.path()}));
  ASSERT_TRUE(report) << report.error();
  std::vector<std::string> lines = lines_of(*report);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(field(lines[0], "entries"), 1u);
  // With a single entry the average equals the total. field drops the decimal of the average, so
  // the two compare as whole numbers.
  EXPECT_EQ(field(lines[5], "bytes/entry"), field(lines[5], "heap_bytes"));
  // 36 bytes of header and counts, one pool (the root's name, and its
  // lower-cased form when that differs), one record, one name-order id.
  const std::string lower = to_lower(tmp.path());
  // A temporary path with capitals is counted twice, once as it is and once in lower case.
  const std::uint64_t pool = tmp.path().size() + (lower != tmp.path() ? lower.size() : 0);
  // For a root path of 20 bytes that is already in lower case the sum is 36 + 8 + 20 + 34 + 4 =
  // 102.
  EXPECT_EQ(field(lines[3], "bytes"), 36 + 8 + pool + 34 + 4);
}

TEST(ScanBenchmark, MemoryLimitIsReported) {
  ScanTempDir tmp;
  make_mixed_tree(tmp);
  auto report = scan_benchmark_report(args_of({"--bench-scan", tmp.path(), "--bench-limit-mb", "1"}));
  // Reaching the limit is not an error: the report is still complete, and the index line says that
  // it was hit.
  ASSERT_TRUE(report) << report.error();
  EXPECT_TRUE(lines_of(*report)[5].ends_with(" limit_mb=1 limit_hit=true")) << *report;
}

TEST(ScanBenchmark, ArgumentErrorsComeBackAsText) {
  auto report = scan_benchmark_report(args_of({"--bench-scan", "/no/such/folder"}));
  ASSERT_FALSE(report);
  // The text comes without the "bench: " that the program prints in front of it.
  EXPECT_EQ(report.error(), "benchmark folder does not exist: /no/such/folder");
}

TEST(ScanBenchmark, VerifyUnderAMemoryLimitHitMidWalkIsReliable) {
  // A limit the walk reaches half way, where the pool's threads decide which
  // folders made it in: the verification must not depend on that.
  ScanTempDir tmp;
  // 80 folders of 1000 files, with the folders and the root, make 80 * 1000 + 80 + 1 = 80081
  // entries.
  for (int d = 0; d < 80; ++d) {
    const std::string dir = tmp / ("d" + std::to_string(d));
    make_dir(dir);
    for (int f = 0; f < 1000; ++f) make_file(dir + "/file-with-a-longer-name-" + std::to_string(f));
  }
  // The limit whose threshold (half of it, below 512 MiB) lies half way
  // between the estimate of an index of one folder and of the whole tree.
  auto whole = scan_benchmark_report(args_of({"--bench-scan", tmp.path()}));
  ASSERT_TRUE(whole) << whole.error();
  const std::string heap_line = lines_of(*whole)[5];
  const std::uint64_t entries = field(heap_line, "live");
  ASSERT_EQ(entries, 80081u);
  // An index holding just the root gives the low end of the range. Both ends add 24 bytes per
  // entry: once for low, and 80081 times, or 1921944 bytes, for high.
  IndexStore one;
  one.insert_entry_next(tmp.path(), kNoEntry, true, 0, kMissingTime);
  const std::uint64_t low = one.index_memory_estimate() + 24;
  const std::uint64_t high = field(heap_line, "peak_collector_heap") + 24 * entries;
  // Dividing rounds down by less than one MiB, so the threshold lies less than half a MiB below
  // the midpoint. If low and high add up to 12.7 MiB, the limit is 12 and its threshold 6 MiB,
  // against a midpoint of 6.35.
  const std::uint64_t limit_mb = (low + high) / kMiB;  // twice the midpoint, in MiB
  // These two checks guard the setup: if the memory use of the index changes, the test fails here
  // with a reason instead of passing without a limit hit midway.
  ASSERT_GT(limit_mb * kMiB / 2, low + kMiB / 4) << "the tree is too small to cross the limit half way";
  ASSERT_LT(limit_mb * kMiB / 2, high);

  // Thread timing differs from run to run, so the same limit is tried three times.
  for (int round = 0; round < 3; ++round) {
    auto report = scan_benchmark_report(
        args_of({"--bench-scan", tmp.path(), "--bench-verify", "--bench-limit-mb", std::to_string(limit_mb)}));
    ASSERT_TRUE(report) << "round " << round << ": " << report.error();
    const std::vector<std::string> lines = lines_of(*report);
    ASSERT_EQ(lines.size(), 7u) << *report;
    EXPECT_TRUE(lines[5].ends_with(" limit_hit=true")) << lines[5];
    const std::uint64_t live = field(lines[5], "live");
    // 81 is the root and its 80 folders, so a larger number means that files from inside the
    // folders were filed before the stop.
    EXPECT_GT(live, 81u) << "stopped after the first folder";
    EXPECT_LT(live, entries);
    // Verification must cover as many entries as this walk took in, not the whole tree on disk.
    EXPECT_EQ(field(lines[6], "entries"), field(lines[0], "entries"));
  }
}

TEST(ScanBenchmarkSink, CountsTheFileLayout) {
  IndexStore s;
  EntryId root = s.insert_entry_next("/r", kNoEntry, true, 0, kMissingTime);
  for (int i = 0; i < 10000; ++i) s.insert_entry_next("Name" + std::to_string(i), root, false, i, i);
  auto p = new_index_progress();
  auto bytes = serialize_index_to_counting_sink(s, *p);
  ASSERT_TRUE(bytes);
  // The sink's total and the computed size are two separate ways to the same number, and must
  // agree before and after the name order is refreshed.
  EXPECT_EQ(*bytes, index_file_size(s));
  refresh_name_order(s);
  EXPECT_EQ(*serialize_index_to_counting_sink(s, *p), index_file_size(s));

  // With stop already set the call must return a cancelled error, not a byte count for part of the
  // file.
  p->stop = true;
  auto stopped = serialize_index_to_counting_sink(s, *p);
  ASSERT_FALSE(stopped);
  EXPECT_TRUE(stopped.error().is_cancelled());
}

}  // namespace
}  // namespace nv
