/*
 * Compiles a query text together with a filter number and compares the printed tree with an
 * expected string. The cases go through compiled(), which passes the tree from compile_query() to
 * describe_query(), so a change of the printed form fails here just like a change of the tree. The
 * preset stands first in an And, ahead of the typed text, and is the whole tree when the text is
 * blank.
 */
#include "core/query/query_compile.h"

#include <gtest/gtest.h>

#include <string>

#include "core/query/filter_preset.h"

namespace nv {
namespace {

constexpr const char* kVideo = "ExtensionSet(avi;flv;m4v;mkv;mov;mp4;mpeg;mpg;ogv;webm;wmv)";

std::string compiled(std::string_view text, std::uint64_t filter, MatchOptions options = {}) {
  return describe_query(compile_query(text, filter, options, false));
}

TEST(CompileQuery, FilterPresets) {
  struct Case {
    const char* text;
    std::uint64_t filter;
    std::string want;
  } cases[] = {
      {"", 0, "EmptyQuery"},
      {"cat", 0, "Substring(cat)"},
      {"", 5, "EmptyText{folders}"},
      {"cat", 5, "And(EmptyText{folders}, Substring(cat))"},
      {"", 7, kVideo},
      {"cat", 7, std::string("And(") + kVideo + ", Substring(cat))"},
      {"a b", 7, std::string("And(") + kVideo + ", And(Substring(a), Substring(b)))"},
      {"   ", 7, kVideo},
      {"", 8, "EmptyQuery"},
      {"cat", 8, "Substring(cat)"},
      {"cat", 1000, "Substring(cat)"},
      {"cat", UINT64_MAX, "Substring(cat)"},
  };
  for (const auto& c : cases) EXPECT_EQ(compiled(c.text, c.filter), c.want) << c.text << " filter " << c.filter;
}

TEST(CompileQuery, PresetIgnoresTheMatchOptions) {
  EXPECT_EQ(compiled("Cat", 7, {1, 1, 1, 0}), std::string("And(") + kVideo + ", Substring(Cat){case,ww,path})");
  EXPECT_EQ(compiled("c.t", 5, {0, 0, 0, 1}), "And(EmptyText{folders}, Regex(c.t))");
}

TEST(CompileQuery, EveryPresetParses) {
  // Starts at 1 because filter 0 adds no term: empty text would then give EmptyQuery, which is
  // neither of the two kinds accepted below.
  for (std::uint64_t i = 1; i < kFilterPresets.size(); ++i) {
    QueryNode n = compile_query("", i, {}, false);
    EXPECT_TRUE(n.kind() == QueryNodeKind::ExtensionSet || n.kind() == QueryNodeKind::EmptyText)
        << kFilterPresets[i].label;
  }
}

}  // namespace
}  // namespace nv
