#include "core/query/content_reads.h"


#include <algorithm>
#include <atomic>
#include <variant>

#include "core/base/parallel_blocks.h"
#include "core/content/content_file.h"
#include "core/index/entry_names.h"
#include "core/index/index_store.h"
#include "core/query/content_term.h"
#include "core/query/search_generation.h"

namespace nv {

ContentReads::ContentReads(QueryNode& query, std::uint64_t generation) : generation_(generation) {
  // Trees may be deep: walk them with a list, not by recursion.
  std::vector<QueryNode*> pending{&query};
  while (!pending.empty()) {
    QueryNode* n = pending.back();
    pending.pop_back();
    if (auto* t = std::get_if<ContentTerm>(&n->value)) {
      t->reads = this;
      t->slot = static_cast<std::uint32_t>(terms_.size());
      terms_.push_back(t);
    } else if (auto* a = std::get_if<AndNode>(&n->value)) {
      for (QueryNode& c : a->children) pending.push_back(&c);
    } else if (auto* o = std::get_if<OrNode>(&n->value)) {
      for (QueryNode& c : o->children) pending.push_back(&c);
    } else if (auto* x = std::get_if<NotNode>(&n->value)) {
      if (x->child) pending.push_back(x->child.get());
    }
  }
}

bool ContentReads::answer(const ContentTerm& term, const IndexStore& store, EntryId id) {
  std::string path = entry_path(store, id);
  // Members of compressed files and files on servers name no local file
  // ("sftp://host/..." would even be read relative to the working folder).
  if (!path.starts_with('/')) return false;
  if (const auto it = answers_.find(id); it != answers_.end() && it->second.path == path)
    return it->second.found[term.slot] != 0;
  std::lock_guard lock(noted_mutex_);
  noted_.emplace_back(id, std::move(path));
  return false;
}

bool ContentReads::has_noted() const {
  std::lock_guard lock(noted_mutex_);
  return !noted_.empty();
}

bool ContentReads::read_noted() {
  std::vector<std::pair<EntryId, std::string>> noted;
  {
    std::lock_guard lock(noted_mutex_);
    noted.swap(noted_);
  }
  // Several terms of one entry note it once each.
  std::sort(noted.begin(), noted.end());
  noted.erase(std::unique(noted.begin(), noted.end()), noted.end());

  const std::uint64_t generation = generation_;
  const auto cancelled = [generation] { return !SortGeneration::is_current(generation); };
  const ContentCancel cancel = cancelled;
  std::vector<ContentPattern> patterns;
  for (const ContentTerm* t : terms_) patterns.push_back(content_term_pattern(*t));
  std::vector<std::vector<std::uint8_t>> found(noted.size());
  // Files differ wildly in size: one file per task keeps the pool busy.
  for_each_block(noted.size(), [&](std::size_t i) {
    // A newer search has started: no file is opened for this one.
    if (cancelled()) return;
    // Gone, no permission, no regular file: no match.
    if (!find_in_file(noted[i].second, patterns, found[i], cancel)) found[i].assign(terms_.size(), 0);
  });
  if (cancelled()) return false;
  for (std::size_t i = 0; i < noted.size(); ++i)
    answers_.insert_or_assign(noted[i].first, FileAnswers{std::move(noted[i].second), std::move(found[i])});
  return true;
}

}  // namespace nv
