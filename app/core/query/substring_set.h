#pragma once
// SubstringSet: whether a text contains any of a set of words, in one pass
// over the text, however many words there are (an Aho-Corasick automaton over
// bytes). An OR of a hundred plain words pasted into the search box would
// otherwise cost a hundred searches through every name.
//
// The automaton is a complete transition table over byte classes (the bytes
// that occur in some word, and one class for every other byte), so matching
// is one table step per byte of the text.
//
// Threads: immutable after construction; any number of threads may match.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

class SubstringSet {
 public:
  // The automaton of `words`; nullopt when its table would exceed
  // `max_table_cells` cells (the caller then tests the words one by one).
  static std::optional<SubstringSet> build(const std::vector<std::string>& words,
                                           std::size_t max_table_cells = std::size_t{1} << 23);

  // Whether `text` contains one of the words (an empty word is in every text).
  bool found_in(std::string_view text) const {
    if (matches_all_) return true;
    std::uint32_t state = 0;
    const std::uint32_t* table = next_.data();
    for (unsigned char c : text) {
      state = table[std::size_t{state} * classes_ + byte_class_[c]];
      if (accepting_[state]) return true;
    }
    return false;
  }

  std::size_t state_count() const { return accepting_.size(); }

 private:
  SubstringSet() = default;

  std::uint8_t byte_class_[256] = {};
  std::uint32_t classes_ = 1;
  std::vector<std::uint32_t> next_;     // state × class → state
  std::vector<std::uint8_t> accepting_;  // a word ends here or at a state its suffix link reaches
  bool matches_all_ = false;
};

}  // namespace nv
