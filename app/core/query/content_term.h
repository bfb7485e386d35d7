#pragma once
// Content terms of the query language: building one from a content key's value
// and deciding whether an entry matches it.
//
// Building reads the calling thread's search_tls_slot (search_generation.h).
// Matching reads the file through content_file.h (regular files of at most
// 2 GiB only, mapped, never blocking), many files at once, and gives up as soon
// as SortGeneration no longer equals the term's generation: before the file is
// opened and again before every block of it. The search worker reads the files
// with the index lock released (content_reads.h); these functions serve it and
// any caller that reads a file itself.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/content/content_encoding.h"
#include "core/content/content_pattern.h"
#include "core/query/query_node.h"

namespace nv {

// The term of a content key's value (the text after the ":", not trimmed):
// EmptyText for an empty value, Invalid when the value cannot be searched for
// in `encoding` or its expression does not compile, else a Content term with
// the current search_tls_slot as its generation. Flags as for every term.
QueryNode build_content_term(std::string_view value, const TermFlags& flags, ContentEncoding encoding);

// The term's pattern as the file reader takes it.
ContentPattern content_term_pattern(const ContentTerm& term);

// Whether the entry matches a Content term (the files-only and folders-only
// tests are the caller's). A folder never matches, nor does a file whose
// indexed size is above 2147483647 bytes, nor any entry once a newer search
// has started. `path_of` gives the entry's full path; it is called only when
// the file is to be read. A file that cannot be read (gone, no permission, no
// regular file, a member of a compressed file or a server's file) does not
// match.
template <class PathOf>
bool content_term_matches(const ContentTerm& term, bool is_folder, std::uint64_t indexed_size, PathOf&& path_of);

// The same for a path already at hand.
bool content_term_matches_path(const ContentTerm& term, bool is_folder, std::uint64_t indexed_size,
                               const std::string& path);

// Whether the entry may be read at all (the tests before any file is opened).
bool content_term_may_read(const ContentTerm& term, bool is_folder, std::uint64_t indexed_size);

template <class PathOf>
bool content_term_matches(const ContentTerm& term, bool is_folder, std::uint64_t indexed_size, PathOf&& path_of) {
  if (!content_term_may_read(term, is_folder, indexed_size)) return false;
  return content_term_matches_path(term, is_folder, indexed_size, path_of());
}

}  // namespace nv
