#include "core/query/content_term.h"

#include "core/content/content_file.h"
#include "core/query/search_generation.h"

namespace nv {

QueryNode build_content_term(std::string_view value, const TermFlags& flags, ContentEncoding encoding) {
  NodeFlags node_flags = node_flags_from(flags);
  ContentValue v = build_content_value(value, encoding, flags.case_sensitive != 0, flags.regex != 0);
  switch (v.kind) {
    case ContentValueKind::MatchAll: return EmptyTextTerm{node_flags};
    case ContentValueKind::Invalid: return InvalidTerm{node_flags};
    case ContentValueKind::Pattern: break;
  }
  return ContentTerm{node_flags, search_tls_slot(), std::move(v.pattern.re), v.pattern.max_match_bytes,
                     std::move(v.pattern.literal)};
}

ContentPattern content_term_pattern(const ContentTerm& term) {
  return {term.pattern, term.max_match_bytes, term.literal};
}

bool content_term_may_read(const ContentTerm& term, bool is_folder, std::uint64_t indexed_size) {
  if (is_folder || term.pattern == nullptr) return false;
  if (indexed_size > static_cast<std::uint64_t>(kMaxContentFileBytes)) return false;
  // A newer search has started: no file is opened for an outdated one.
  return SortGeneration::is_current(term.generation);
}

bool content_term_matches_path(const ContentTerm& term, bool is_folder, std::uint64_t indexed_size,
                               const std::string& path) {
  if (!content_term_may_read(term, is_folder, indexed_size)) return false;
  // Members of compressed files and files on servers have paths that name no
  // local file ("sftp://host/..." would even be read relative to the working
  // folder); a member path below a compressed file fails on its own.
  if (!path.starts_with('/')) return false;
  std::uint64_t generation = term.generation;
  auto found = file_contains(path, content_term_pattern(term), [generation] {
    return !SortGeneration::is_current(generation);
  });
  return found.value_or(false);
}

}  // namespace nv
