#include "core/content/content_literal.h"

#include <algorithm>
#include <cstring>
#include <set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nv {
namespace {

// How often a byte turns up in text, source code and UTF-16 text, roughly,
// from 0 (rare) up: the anchors of a literal are its rarest classes, so that
// the vector scan stops as seldom as possible.
unsigned commonness(unsigned char b) {
  if (b == 0 || b == ' ') return 255;  // 0: every other byte of UTF-16 text
  if (b == '\n' || b == '\t') return 150;
  if (b >= 'a' && b <= 'z') {
    static constexpr unsigned char kLower[26] = {
        // a    b   c    d    e    f   g   h   i    j   k   l    m   n    o    p   q  r    s    t    u   v   w   x   y   z
        160, 50, 110, 100, 200, 70, 60, 80, 150, 10, 30, 110, 80, 150, 140, 80, 8, 140, 150, 170, 90, 40, 40, 30, 40, 8};
    return kLower[b - 'a'];
  }
  if (b >= 'A' && b <= 'Z') return 25;
  if (b >= '0' && b <= '9') return 60;
  if (b == '_' || b == '(' || b == ')' || b == ',' || b == '.' || b == ';' || b == '=' || b == '*' || b == '/' ||
      b == '-' || b == '"' || b == '{' || b == '}')
    return 60;
  if (b < 0x80) return 20;
  return 12;  // lead and continuation bytes of UTF-8: rarer in most text
}

}  // namespace

std::optional<ByteClassLiteral> ByteClassLiteral::from_forms(const std::vector<std::vector<std::string>>& forms) {
  std::vector<std::array<bool, 256>> accept;
  for (const std::vector<std::string>& variants : forms) {
    std::set<std::string> distinct(variants.begin(), variants.end());
    if (distinct.empty()) return std::nullopt;
    const std::size_t width = distinct.begin()->size();
    if (width == 0) return std::nullopt;
    std::vector<std::array<bool, 256>> classes(width, std::array<bool, 256>{});
    for (const std::string& v : distinct) {
      if (v.size() != width) return std::nullopt;  // variants of different lengths
      for (std::size_t k = 0; k < width; ++k) classes[k][static_cast<unsigned char>(v[k])] = true;
    }
    // The classes allow every combination of their bytes: only when that is
    // exactly the set of forms is the character a byte-class sequence.
    std::size_t combinations = 1;
    for (const auto& c : classes) {
      combinations *= static_cast<std::size_t>(std::count(c.begin(), c.end(), true));
      if (combinations > distinct.size()) return std::nullopt;
    }
    if (combinations != distinct.size()) return std::nullopt;
    accept.insert(accept.end(), classes.begin(), classes.end());
  }
  if (accept.empty()) return std::nullopt;
  return ByteClassLiteral(std::move(accept));
}

ByteClassLiteral::ByteClassLiteral(std::vector<std::array<bool, 256>> accept) : accept_(std::move(accept)) {
  struct Candidate {
    std::size_t at;
    std::size_t members;
    unsigned score;
  };
  std::vector<Candidate> candidates;
  for (std::size_t k = 0; k < accept_.size(); ++k) {
    Candidate c{k, 0, 0};
    for (unsigned b = 0; b < 256; ++b) {
      if (!accept_[k][b]) continue;
      ++c.members;
      c.score += commonness(static_cast<unsigned char>(b));
    }
    if (c.members <= kMaxAnchorBytes) candidates.push_back(c);
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
  if (candidates.empty()) return;
  auto make_anchor = [&](const Candidate& c) {
    Anchor a;
    a.at = c.at;
    std::size_t n = 0;
    for (unsigned b = 0; b < 256; ++b)
      if (accept_[c.at][b]) a.bytes[n++] = static_cast<unsigned char>(b);
    for (std::size_t k = n; k < kMaxAnchorBytes; ++k) a.bytes[k] = a.bytes[0];
    return a;
  };
  const Candidate& second = candidates.size() > 1 ? candidates[1] : candidates[0];
  first_ = make_anchor(candidates[0]);
  second_ = make_anchor(second);
  anchor_width_ = std::max(candidates[0].members, second.members);
  anchored_ = true;
}

bool ByteClassLiteral::matches_at(const unsigned char* p) const {
  for (std::size_t k = 0; k < accept_.size(); ++k)
    if (!accept_[k][p[k]]) return false;
  return true;
}

#if defined(__SSE2__)
namespace {

// The lanes of `v` that hold one of the first `Width` bytes of `bytes`.
template <std::size_t Width>
inline __m128i lanes_of(__m128i v, const std::array<unsigned char, 4>& bytes) {
  __m128i m = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(bytes[0])));
  if constexpr (Width > 1) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(bytes[1]))));
  if constexpr (Width > 2) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(bytes[2]))));
  if constexpr (Width > 3) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(bytes[3]))));
  return m;
}

// Starts [0, end) of `p` where both anchors hold, 16 at a time; each is tested
// whole by `test`. Returns whether a test passed; `next` is where the scan
// stopped (a multiple of 16 at most `end`).
template <std::size_t Width, class Test>
bool scan_anchors(const unsigned char* p, std::size_t end, std::size_t first_at,
                  const std::array<unsigned char, 4>& first, std::size_t second_at,
                  const std::array<unsigned char, 4>& second, const Test& test, std::size_t& next) {
  std::size_t i = 0;
  for (; i + 16 <= end; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + first_at));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(lanes_of<Width>(a, first)));
    if (mask == 0) continue;
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + second_at));
    mask &= static_cast<unsigned>(_mm_movemask_epi8(lanes_of<Width>(b, second)));
    while (mask != 0) {
      if (test(p + i + static_cast<std::size_t>(__builtin_ctz(mask)))) return true;
      mask &= mask - 1;
    }
  }
  next = i;
  return false;
}

}  // namespace
#endif

bool ByteClassLiteral::found_in(std::string_view bytes) const {
  const std::size_t m = accept_.size();
  if (bytes.size() < m) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t starts = bytes.size() - m + 1;  // every start where the literal fits
  std::size_t i = 0;
#if defined(__SSE2__)
  if (anchored_) {
    // Every load of 16 bytes from a start below `starts` stays inside the
    // bytes: the anchors lie within the literal.
    const auto test = [this](const unsigned char* at) { return matches_at(at); };
    bool hit = false;
    switch (anchor_width_) {
      case 1: hit = scan_anchors<1>(p, starts, first_.at, first_.bytes, second_.at, second_.bytes, test, i); break;
      case 2: hit = scan_anchors<2>(p, starts, first_.at, first_.bytes, second_.at, second_.bytes, test, i); break;
      case 3: hit = scan_anchors<3>(p, starts, first_.at, first_.bytes, second_.at, second_.bytes, test, i); break;
      default: hit = scan_anchors<4>(p, starts, first_.at, first_.bytes, second_.at, second_.bytes, test, i); break;
    }
    if (hit) return true;
  }
#endif
  if (anchored_) {
    const bool* first = accept_[first_.at].data();
    for (; i < starts; ++i)
      if (first[p[i + first_.at]] && matches_at(p + i)) return true;
    return false;
  }
  for (; i < starts; ++i)
    if (matches_at(p + i)) return true;
  return false;
}

}  // namespace nv
