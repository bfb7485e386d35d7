// The cost of turning the Advanced Search form into its query, as every frame
// of the Build tab does: an empty form and a form with every field filled.
//
//   ui_advanced_compose_bench [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/dialogs/advanced_search/advanced_search_model.h"

namespace {

double per_call_ms(const nv::AdvancedSearchState& s, int rounds) {
  std::size_t sink = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) sink += nv::compose_advanced_query(s).size();
  const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  if (sink == 1) std::puts("");  // keeps the calls
  return spent.count() / rounds;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 200000;
  nv::AdvancedSearchState empty = nv::default_advanced_search_state(nv::CivilDate{2026, 1, 1});
  nv::AdvancedSearchState full = empty;
  full.show_kind = 1;
  full.all_words = "quarterly report 2024 final";
  full.exact_phrase = "annual \"report\" draft";
  full.any_words = "jpg png gif webp";
  full.none_words = "backup old tmp";
  full.name_pattern = "report_??.*";
  full.location = "/home/user/Documents/Projects/";
  full.extensions = ".PDF, docx;;txt";
  full.size_min = "1.5";
  full.size_max = "1e3";
  full.date_from_on = full.date_to_on = true;
  full.content_text = "invoice number";
  full.match_case = full.match_whole_words = true;
  std::printf("compose, empty form: %.5f ms per frame\n", per_call_ms(empty, rounds));
  std::printf("compose, every field: %.5f ms per frame (%s)\n", per_call_ms(full, rounds),
              nv::compose_advanced_query(full).c_str());
  return 0;
}
