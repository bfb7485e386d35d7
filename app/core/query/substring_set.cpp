#include "core/query/substring_set.h"

#include <deque>

namespace nv {

std::optional<SubstringSet> SubstringSet::build(const std::vector<std::string>& words, std::size_t max_table_cells) {
  SubstringSet set;
  std::size_t total_bytes = 0;
  bool used[256] = {};
  for (const std::string& w : words) {
    if (w.empty()) set.matches_all_ = true;
    total_bytes += w.size();
    for (unsigned char c : w) used[c] = true;
  }
  if (set.matches_all_) return set;

  // Classes: 0 for bytes no word holds, 1.. for each byte some word holds.
  // When every byte occurs, class 0 is unused and each byte is its own class.
  std::uint32_t classes = 1;
  for (int c = 0; c < 256; ++c)
    if (used[c]) set.byte_class_[c] = static_cast<std::uint8_t>(classes++);
  if (classes > 256) {
    for (int c = 0; c < 256; ++c) set.byte_class_[c] = static_cast<std::uint8_t>(c);
    classes = 256;
  }
  set.classes_ = classes;

  const std::size_t max_states = total_bytes + 1;
  if (max_states > max_table_cells / classes) return std::nullopt;

  // The trie, with 0 meaning "no edge" for every state but the root.
  std::vector<std::uint32_t>& next = set.next_;
  std::vector<std::uint8_t>& accepting = set.accepting_;
  next.assign(classes, 0);
  accepting.assign(1, 0);
  for (const std::string& w : words) {
    std::uint32_t s = 0;
    for (unsigned char c : w) {
      const std::uint32_t k = set.byte_class_[c];
      std::uint32_t& edge = next[std::size_t{s} * classes + k];
      if (edge == 0) {
        edge = static_cast<std::uint32_t>(accepting.size());
        accepting.push_back(0);
        next.resize(next.size() + classes, 0);
      }
      s = next[std::size_t{s} * classes + k];
    }
    accepting[s] = 1;
  }

  // Breadth first: each state's missing edges take those of its suffix link,
  // which is complete already because it lies nearer the root.
  std::vector<std::uint32_t> link(accepting.size(), 0);
  std::deque<std::uint32_t> queue;
  for (std::uint32_t k = 0; k < classes; ++k) {
    const std::uint32_t t = next[k];
    if (t != 0) queue.push_back(t);  // children of the root link to the root
  }
  while (!queue.empty()) {
    const std::uint32_t s = queue.front();
    queue.pop_front();
    accepting[s] |= accepting[link[s]];
    for (std::uint32_t k = 0; k < classes; ++k) {
      std::uint32_t& edge = next[std::size_t{s} * classes + k];
      const std::uint32_t via_link = next[std::size_t{link[s]} * classes + k];
      if (edge != 0) {
        link[edge] = via_link;
        queue.push_back(edge);
      } else {
        edge = via_link;
      }
    }
  }
  return set;
}

}  // namespace nv
