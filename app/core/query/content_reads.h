#pragma once
// Content terms answered from files read outside the index lock.
//
// A content search reads files, which takes seconds over many of them. The
// index read lock must not be held meanwhile: the lock prefers writers, so a
// writer waiting behind the search would hold up every new reader too, the
// window's tries included. So the search worker matches a query that holds
// content terms in rounds (search_worker.cpp):
//   1. Under the read lock it matches the whole query. A content term that
//      would read a file asks the query's ContentReads, which has no answer
//      yet: the entry and its full path are noted, and the term answers no.
//   2. With the lock released, read_noted() reads every noted file once on the
//      search pool and tests each content term of the query on its bytes.
//   3. Under the read lock again the worker matches the whole query anew. The
//      terms now answer from what was read, for entries whose full path is
//      still the one read (so an entry replaced meanwhile, or a store swapped
//      behind the handle, is never answered from another file), and note the
//      rest: entries that were added or changed since.
// Rounds repeat while entries were noted, at most kContentRounds times; an
// entry still unanswered then does not match (the search that follows the
// next index change looks again). Only the last round's result is published.
//
// Threads: answer() runs on many pool threads at once while the worker holds
// the read lock; the noted list is under a mutex, and the answers are only
// read then. read_noted() runs on the worker thread with no lock held, its
// reads on the worker's pool; it alone writes the answers, between rounds.
// The object lives on the worker's stack for one request; the content terms
// of that request's query point at it (attached by the constructor).

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/index/entry_record.h"
#include "core/query/query_node.h"

namespace nv {

class IndexStore;

// The most matching rounds of one content search.
inline constexpr int kContentRounds = 4;

class ContentReads {
 public:
  // Attaches every content term of `query` (which must outlive this object
  // and stay where it is) to this object. `generation` is the request's.
  ContentReads(QueryNode& query, std::uint64_t generation);
  ContentReads(const ContentReads&) = delete;
  ContentReads& operator=(const ContentReads&) = delete;

  // The answer of `term` (one of the attached terms) for a file entry that may
  // be read (content_term_may_read): from the file read for it, or no while it
  // has not been read, in which case it is noted. REQUIRES: the read lock.
  bool answer(const ContentTerm& term, const IndexStore& store, EntryId id);

  // Whether the last matching round noted entries to read.
  bool has_noted() const;

  // Reads the noted files (each once) and keeps their answers; the noted list
  // is emptied. False when the request went stale meanwhile. No lock held.
  bool read_noted();

 private:
  struct FileAnswers {
    std::string path;
    std::vector<std::uint8_t> found;  // by term slot
  };

  std::uint64_t generation_;
  std::vector<const ContentTerm*> terms_;  // by slot
  std::unordered_map<EntryId, FileAnswers> answers_;
  mutable std::mutex noted_mutex_;
  std::vector<std::pair<EntryId, std::string>> noted_;
};

}  // namespace nv
