#pragma once
// The Search Guide: eight short sections teaching the query language, each a
// title, an explanation and example queries with a description. Titles,
// explanations and descriptions are catalog keys (translated when drawn); the
// queries are shown and run exactly as stored.
//
// Constant data; any thread.

#include <array>
#include <span>
#include <string_view>

#include "ui/dialogs/advanced_search/advanced_search_model.h"

namespace nv {

struct GuideExample {
  std::string_view description;
  std::string_view query;
};

struct GuideSection {
  std::string_view title;
  std::string_view text;
  std::span<const GuideExample> examples;
};

// The guide, in the order it is shown: 36 examples in eight sections.
std::span<const GuideSection> search_guide();

// What "Try" hands back: the query as stored, with the filter "All files".
// The Build tab, its file type included, is not touched.
inline AdvancedSearchResult guide_try_result(const GuideExample& example) {
  return {std::string(example.query), 0};
}

}  // namespace nv
