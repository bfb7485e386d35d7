#include "core/query/name_requirements.h"

#include <gtest/gtest.h>

#include "core/query/query_compile.h"

namespace nv {
namespace {

// The requirements as "word count per requirement", e.g. {1, 2}: two
// requirements, the second an OR of two words.
std::vector<std::size_t> shape(std::string_view text, MatchOptions options = {}) {
  const QueryNode q = compile_query(text, 0, options, /*fold=*/true);
  std::vector<std::size_t> out;
  for (const NameRequirement& r : name_requirements_of(q).all_of) out.push_back(r.any_of.size());
  return out;
}

TEST(NameRequirements, OnlyWhatEveryMatchMustHold) {
  using V = std::vector<std::size_t>;
  struct Case {
    const char* text;
    V want;
  } cases[] = {
      {"report", V{1}},
      {"re", V{}},  // too short to say anything
      {"report draft", V{1, 1}},
      {"report !draft", V{1}},  // a negation requires nothing
      {"!report", V{}},
      {"rep|draft", V{2}},
      {"rep|dr", V{}},            // one branch requires nothing
      {"rep|size:>1mb", V{}},     // nor does a function
      {"<rep|doc> notes", V{2, 1}},
      {"path:docs/rep", V{}},     // paths are not names
      {"docs/rep", V{}},
      {"regex:rep.*t", V{}},
      {"*report*", V{1}},          // each literal run of a wildcard
      {"*.tar.gz", V{1}},
      {"rep?rt*.pdf", V{1}},
      {"*.p?f", V{}},              // runs too short
      {"path:*.pdf", V{}},
      {"*.pdf|*.txt", V{2}},
      {"startwith:report", V{1}},
      {"endwith:.pdf", V{1}},
      {"ww:report", V{1}},
      {"case:Report", V{1}},       // lower-cased like the names
      {"ext:pdf report", V{1}},
      {"size:>1mb", V{}},
      {"", V{}},
  };
  for (const auto& c : cases) EXPECT_EQ(shape(c.text), c.want) << c.text;
}

TEST(NameRequirements, LongOrListsAreNotTestedBlockByBlock) {
  std::string many;
  for (std::size_t i = 0; i <= kMaxRequirementAlternatives; ++i) many += (i ? "|" : "") + ("word" + std::to_string(i));
  EXPECT_EQ(shape(many), std::vector<std::size_t>{});
}

TEST(NameRequirements, BlocksAnswerForEveryRequirement) {
  NameFilter f;
  f.add(0, "annual report.pdf");
  f.add(300, "holiday.jpg");  // block 1
  const QueryNode both = compile_query("report holiday", 0, {}, false);
  const QueryNode either = compile_query("report|holiday", 0, {}, false);
  const NameRequirements rb = name_requirements_of(both), re = name_requirements_of(either);
  EXPECT_FALSE(block_may_match(f, 0, rb));
  EXPECT_FALSE(block_may_match(f, 1, rb));
  EXPECT_TRUE(block_may_match(f, 0, re));
  EXPECT_TRUE(block_may_match(f, 1, re));
  EXPECT_FALSE(block_may_match(f, 7, re));  // a block past the end holds nothing
  EXPECT_TRUE(block_may_match(f, 7, NameRequirements{}));
}

}  // namespace
}  // namespace nv
