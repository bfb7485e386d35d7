/*
 * Turns a change of exclusion rules into the smallest set of index edits and folder listings that
 * covers it. Entries the new rules shut out are removed first; then the rules that went away are
 * translated into folder paths, and those paths into index ids the relisting can start from. The
 * order matters: the later steps read the store as the removal left it, including roots it has
 * just taken out. The store is the only shared state, and the ids collected here are used after
 * the lock is dropped, so the relisting tests them again.
 */
#include "core/jobs/exclusion_apply.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include <fmt/format.h>

#include "core/base/paths.h"
#include "core/base/translate.h"
#include "core/base/unicode.h"
#include "core/index/entry_names.h"
#include "core/index/entry_walks.h"
#include "core/index/job_state.h"
#include "core/jobs/exclusion_relist.h"
#include "core/remote/server_path.h"
#include "core/rules/rule_pattern.h"
#include "core/settings/settings_matcher.h"

namespace nv {
namespace {

// Rules of one side (folders or files) split by what they look at, so that a
// path is built only for entries that a path rule needs it for.
struct SplitRules {
  // Both lists point into the matcher's own vectors, so the matcher must outlive this and stay
  // unmodified.
  std::vector<const RulePattern*> name_rules;
  std::vector<const RulePattern*> path_rules;
};

SplitRules split_rules(const std::vector<RulePattern>& custom, const std::vector<RulePattern>& preset) {
  SplitRules out;
  for (const auto* list : {&custom, &preset})
    for (const auto& p : *list) (p.is_path_rule() ? out.path_rules : out.name_rules).push_back(&p);
  return out;
}

bool any_matches(const std::vector<const RulePattern*>& rules, std::string_view name, std::string_view path,
                 std::string_view lower, std::string_view normalized) {
  return std::any_of(rules.begin(), rules.end(),
                     [&](const RulePattern* p) { return match_rule_pattern(*p, name, path, lower, normalized); });
}

// Being a set, the result drops order and repeats, so two rule lists compare equal whenever they
// hold the same keys.
std::set<std::string> key_set(std::initializer_list<const std::vector<RulePattern>*> lists) {
  std::set<std::string> keys;
  for (const auto* list : lists)
    for (const auto& p : *list) keys.insert(rule_key(p));
  return keys;
}

bool is_path_kind(const RulePattern& p) {
  return p.kind() == RuleKind::ExactPath || p.kind() == RuleKind::LiteralPath;
}

std::vector<RescanPath> dedup_trimmed_paths(std::vector<RescanPath> paths) {
  std::unordered_set<std::string> seen;
  std::vector<RescanPath> out;
  out.reserve(paths.size());
  for (auto& p : paths)
    if (seen.insert(std::string(strip_trailing_separators(p.path))).second) out.push_back(std::move(p));
  return out;
}

// find_folder_by_path comparing lower-cased names: `lowered` is a lower-cased
// path; the live local root whose lower-cased name covers it most closely is
// taken, then each component is looked up among the live folder children by
// their lower-cased names.
FolderLookup find_folder_any_case(const IndexStore& s, std::string_view lowered) {
  EntryId best = kNoEntry;
  size_t best_len = 0;
  for (EntryId root : s.roots()) {
    if (!s.record(root).live() || is_remote_source(s.name(root))) continue;
    std::string_view lower = s.lower_name(root);
    const bool covers = path_within_exact(lowered, lower);
    // With roots "/data" and "/data/photos", the path "/data/photos/2020" is covered by both; the
    // longer one wins, so the walk below has only "2020" left to find.
    if (covers && (best == kNoEntry || lower.size() > best_len)) {
      best = root;
      best_len = lower.size();
    }
  }
  if (best == kNoEntry) return {FolderLookupKind::no_root, kNoEntry};
  const auto root_parts = path_component_texts(s.lower_name(best));
  const auto parts = path_component_texts(lowered);
  EntryId cur = best;
  for (size_t i = root_parts.size(); i < parts.size(); ++i) {
    EntryId next = kNoEntry;
    for (EntryId c = s.first_child(cur); c != kNoEntry && next == kNoEntry; c = s.next_sibling(c)) {
      const EntryRecord& r = s.record(c);
      if (r.live() && r.folder() && s.lower_name(c) == parts[i]) next = c;
    }
    // The folder reached so far goes back with the result, because the caller uses it as the
    // anchor below which the missing folders are created.
    if (next == kNoEntry) return {FolderLookupKind::missing, cur};
    cur = next;
  }
  return {FolderLookupKind::found, cur};
}

}  // namespace

bool matchers_equivalent(const ExclusionMatcher& a, const ExclusionMatcher& b) {
  // Custom and preset rules are pooled before comparing, so a rule that merely moves between the
  // two lists is no change.
  return a.skip_hidden == b.skip_hidden && a.skip_system == b.skip_system &&
         key_set({&a.folder_rules, &a.preset_folder_rules}) == key_set({&b.folder_rules, &b.preset_folder_rules}) &&
         key_set({&a.file_rules, &a.preset_file_rules}) == key_set({&b.file_rules, &b.preset_file_rules}) &&
         key_set({&a.include_only_rules}) == key_set({&b.include_only_rules});
}

// Walks the ids upwards and lets each entry inherit its parent's mark, so inheritance works for a
// parent whose id is smaller than the child's. Entries are only marked and collected during the
// pass; the store is changed once, at the end.
std::uint64_t remove_excluded_entries(IndexStore& store, const ExclusionMatcher& matcher) {
  const SplitRules folder = split_rules(matcher.folder_rules, matcher.preset_folder_rules);
  const SplitRules file = split_rules(matcher.file_rules, matcher.preset_file_rules);
  const auto& include = matcher.include_only_rules;
  const bool include_needs_path =
      std::any_of(include.begin(), include.end(), [](const RulePattern& p) { return p.is_path_rule(); });
  const bool file_needs_path = !file.path_rules.empty() || include_needs_path;

  // A hole is an entry that was already dead before this pass; kRemovedHere is a live one that
  // this pass takes out, directly or through an ancestor.
  enum : std::uint8_t { kKept = 0, kHole = 1, kRemovedHere = 2 };
  const std::uint64_t total = store.entry_total();
  std::vector<std::uint8_t> mark(total, kKept);
  // Entries whose verdict is "remove"; their live descendants go with them.
  std::vector<EntryId> doomed;

  for (std::uint64_t i = 0; i < total; ++i) {
    const auto id = static_cast<EntryId>(i);
    const EntryRecord& rec = store.record(id);
    if (!rec.live()) {
      mark[i] = kHole;
      continue;
    }
    const EntryId parent = rec.parent;
    bool remove = false;
    if (parent != kNoEntry && parent < total && mark[parent] != kKept) {
      // For a doomed folder "a" holding "a/b", only "a" is put in doomed; "a/b" gets the mark
      // alone, so that its own children skip the rule tests too.
      mark[i] = kRemovedHere;
      // A live entry below a hole is not reached by removing an ancestor.
      if (mark[parent] == kHole) doomed.push_back(id);
      continue;
    }
    const std::string_view name = store.name(id);
    // A root's name is a full path, so the test looks at its last component: the root
    // "/home/me/.cache" counts as hidden.
    if (matcher.skip_hidden && last_path_component(name).starts_with('.')) {
      remove = true;
    } else if (parent == kNoEntry) {
      const std::string path = entry_path(store, id);
      remove = rec.folder() ? is_folder_excluded(matcher, last_path_component(name), path)
                            : is_file_excluded(matcher, last_path_component(name), path);
    } else {
      const std::string_view lower = store.lower_name(id);
      const SplitRules& rules = rec.folder() ? folder : file;
      // Name rules run first with an empty path, since building the path is the costly part and a
      // match here makes it needless.
      remove = any_matches(rules.name_rules, name, {}, lower, {});
      const bool needs_path = rec.folder() ? !rules.path_rules.empty() : file_needs_path;
      // A file also enters when include-only rules exist that need no path; the path then stays
      // empty and those rules judge the name.
      if (!remove && (needs_path || (!rec.folder() && !include.empty()))) {
        std::string path, normalized;
        if (needs_path) {
          path = entry_path(store, id);
          normalized = normalize_rule_subject(path);
        }
        remove = any_matches(rules.path_rules, name, path, lower, normalized);
        // Include-only rules work the other way round: a file goes when none of them matches. If
        // the single rule matches only "a.jpg", then "b.txt" is removed, while folders are exempt
        // so that matching files below them stay reachable.
        if (!remove && !rec.folder() && !include.empty()) {
          remove = !std::any_of(include.begin(), include.end(), [&](const RulePattern& p) {
            return match_rule_pattern(p, name, path, lower, normalized);
          });
        }
      }
    }
    if (remove) {
      mark[i] = kRemovedHere;
      doomed.push_back(id);
    }
  }
  return doomed.empty() ? 0 : store.remove_entries(doomed);
}

std::uint64_t remove_excluded_entries(const SharedIndex& index, const ExclusionMatcher& matcher) {
  auto w = index->write();
  return remove_excluded_entries(*w, matcher);
}

// Only rules that disappeared can let a folder back in, so added ones are ignored here; the
// removal pass has dealt with them. A removed path rule names its folder, whereas any other kind
// could have matched anywhere and just raises general.
std::vector<RescanPath> folders_to_rescan(const IndexStore& store, const ExclusionMatcher& old_rules,
                                          const ExclusionMatcher& new_rules, bool full_rescan) {
  const auto new_folder_keys = key_set({&new_rules.folder_rules, &new_rules.preset_folder_rules});
  const auto new_file_keys = key_set({&new_rules.file_rules, &new_rules.preset_file_rules});
  bool general = old_rules.skip_hidden != new_rules.skip_hidden || old_rules.skip_system != new_rules.skip_system;

  std::vector<RescanPath> list;
  for (const auto* rules : {&old_rules.folder_rules, &old_rules.preset_folder_rules})
    for (const auto& p : *rules) {
      // The lookup covers custom and preset rules together, so a rule that changed lists does not
      // count as removed.
      if (new_folder_keys.contains(rule_key(p))) continue;
      if (is_path_kind(p))
        list.push_back({p.text(), p.kind() == RuleKind::ExactPath});
      else
        general = true;
    }
  for (const auto* rules : {&old_rules.file_rules, &old_rules.preset_file_rules})
    for (const auto& p : *rules) {
      if (new_file_keys.contains(rule_key(p))) continue;
      if (is_path_kind(p))
        list.push_back({parent_folder(p.text()), p.kind() == RuleKind::ExactPath});
      else
        general = true;
    }
  // Any difference counts, in either direction: going from one include rule to two lets more files
  // in, and going from one to none lets in everything.
  const bool include_changed = key_set({&old_rules.include_only_rules}) != key_set({&new_rules.include_only_rules});

  if (full_rescan && (general || include_changed)) {
    for (std::uint64_t i = 0; i < store.entry_total(); ++i) {
      const auto id = static_cast<EntryId>(i);
      // Folders inside compressed files have no folder on disk to list.
      if (is_live_local_folder(store, id) && !enclosing_archive(store, id)) list.push_back({entry_path(store, id)});
    }
    // Removed roots have no live entry, so the loop above misses them; without this step a root
    // that an old rule took out would never be tried again.
    for (EntryId root : removed_local_ids(store, store.roots())) list.push_back({entry_path(store, root)});
  }
  // Paths from rules were added first, so where a live folder has the same text the rule's
  // any_case form is the one that survives.
  return dedup_trimmed_paths(std::move(list));
}

std::vector<RescanItem> resolve_rescan_items(const IndexStore& store, std::span<const RescanPath> paths,
                                             const ExclusionMatcher& new_rules) {
  std::vector<RescanItem> items;
  std::unordered_set<std::string> keys;
  auto add = [&](std::string_view key, RescanItem item) {
    if (keys.insert(std::string(key)).second) items.push_back(std::move(item));
  };
  for (const auto& [p, any_case] : paths) {
    const std::string_view t = strip_trailing_separators(p);
    // Another rule may still cover the path, and listing it would bring back what the removal pass
    // has just taken out.
    if (is_folder_excluded(new_rules, last_path_component(p), p)) continue;
    const FolderLookup found = any_case ? find_folder_any_case(store, to_lower(p)) : find_folder_by_path(store, p);
    switch (found.kind) {
      case FolderLookupKind::found: {
        std::string path = entry_path(store, found.id);
        // The key is the index's own spelling, so "/data/Photos" and "/data/photos" resolving to
        // one entry give one item. It must be copied before path is moved into the item.
        std::string key(strip_trailing_separators(path));
        add(key, RescanItem{std::move(path), found.id, std::nullopt, false});
        break;
      }
      case FolderLookupKind::missing:
        add(t, RescanItem{std::string(t), std::nullopt, found.id, any_case});
        break;
      case FolderLookupKind::no_root: {
        const std::string lowered = any_case ? to_lower(p) : std::string();
        // No live root covers the path, so roots removed earlier are searched, and the root is
        // queued in place of the path: with "/data" removed, "/data/photos" yields "/data". The
        // first covering root ends the search even if the new rules exclude it, and with none the
        // path is dropped.
        for (EntryId root : store.roots()) {
          if (is_remote_source(store.name(root))) continue;
          const std::string root_path = entry_path(store, root);
          const std::string_view rt = strip_trailing_separators(root_path);
          const bool covers = any_case ? path_within_exact(lowered, store.lower_name(root)) : path_within_exact(p, root_path);
          if (!covers) continue;
          if (!is_folder_excluded(new_rules, last_path_component(root_path), root_path))
            add(rt, RescanItem{root_path, std::nullopt, std::nullopt, false});
          break;
        }
        break;
      }
    }
  }
  return items;
}

void exclusion_outcome_message(IndexProgress& job, std::uint64_t live_entries) {
  const std::string count = fmt::format("{}", live_entries);
  std::string text;
  if (job.memory_limit_reached.load()) {
    // The shift turns bytes into whole megabytes, rounding down: 536870912 gives 512.
    const std::string mb = fmt::format("{}", job.memory_limit.load() >> 20);
    text = translate_format(
        "Index memory limit reached ({mb} MB) | {count} items indexed; exclude folders or raise the limit in "
        "Preferences",
        {{"mb", mb}, {"count", count}});
  } else {
    text = translate_format("Indexing stopped | {count} items indexed; some folders are incomplete",
                            {{"count", count}});
  }
  job.save_error.set(std::move(text));
}

std::uint64_t apply_exclusions_to_index(const SharedIndex& index, IndexProgress& job,
                                        const ExclusionMatcher& old_rules, const ExclusionMatcher& new_rules,
                                        bool full_rescan, const FolderLister& lister,
                                        std::span<const std::string> own_data_folders) {
  // Settings that differ only outside the compared rules end here, before any lock is taken.
  if (matchers_equivalent(old_rules, new_rules)) return 0;
  std::uint64_t changes = remove_excluded_entries(index, new_rules);

  std::vector<RescanPath> folders;
  {
    // The lock is confined to this block, as the one below is, so other users of the index can get
    // in between the steps.
    auto r = index->read();
    folders = folders_to_rescan(*r, old_rules, new_rules, full_rescan);
  }
  std::vector<RescanItem> items;
  {
    auto r = index->read();
    items = resolve_rescan_items(*r, folders, new_rules);
  }
  folders.clear();

  // The relisting starts with no lock held, since it reads folders from disk and takes the locks
  // itself.
  changes += relist_rescan_items(index, job, new_rules, std::move(items), lister, own_data_folders);
  if (changes != 0) job.index_changed.store(true);
  return changes;
}

std::uint64_t apply_exclusion_change(const SharedIndex& index, IndexProgress& job, const Settings& old_settings,
                                     const Settings& new_settings, const FolderLister& lister,
                                     std::span<const std::string> own_data_folders) {
  return apply_exclusions_to_index(index, job, build_exclusion_matcher(old_settings),
                                   build_exclusion_matcher(new_settings), /*full_rescan=*/true, lister,
                                   own_data_folders);
}

}  // namespace nv
