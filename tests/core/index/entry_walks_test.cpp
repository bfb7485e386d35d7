/*
 * Builds small in-memory stores and checks what the walk functions report about them. Tests with a
 * store go one way: `add` hands out ids, `remove` takes some entries out, and the result of a walk
 * or predicate is compared with an exact list, map, count or flag. No store is shared between
 * tests, so ids and list order follow from the calls inside one test. The root set and own-folder
 * tests work on path texts alone and need no store.
 */
#include "core/index/entry_walks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/index/entry_names.h"

namespace nv {
namespace {

// Parent comes before name here, the reverse of insert_entry_next. Size is 0 and the time
// kMissingTime, as no test here looks at either.
EntryId add(IndexStore& s, EntryId parent, std::string_view name, bool folder = false) {
  return s.insert_entry_next(name, parent, folder, 0, kMissingTime);
}

void remove(IndexStore& s, EntryId id) {
  // remove_entries takes a list of ids, so a single id is wrapped in one.
  std::vector<EntryId> ids{id};
  s.remove_entries(ids);
}

TEST(EntryWalks, ChildrenSkipRemovedOnesAndKeepListOrder) {
  IndexStore s;
  EntryId root = add(s, kNoEntry, "/", true);
  EntryId a = add(s, root, "a");
  EntryId b = add(s, root, "b");
  EntryId c = add(s, root, "c");
  remove(s, b);
  // A parent lists its newest child first, hence c before a; b is passed over because it was
  // removed.
  EXPECT_EQ(collect_live_children(s, s.first_child(root)), (std::vector<EntryId>{c, a}));
  // 99 is already on the stack and must stay at the bottom: the push appends and does not clear.
  std::vector<EntryId> stack{99};
  push_live_children(s, s.first_child(root), stack);
  EXPECT_EQ(stack, (std::vector<EntryId>{99, c, a}));
  EXPECT_TRUE(collect_live_children(s, kNoEntry).empty());
}

TEST(EntryWalks, NameMapsKeepTheOlderOfTwoEqualNames) {
  IndexStore s;
  EntryId root = add(s, kNoEntry, "/", true);
  EntryId older = add(s, root, "a");
  EntryId newer = add(s, root, "a");
  EntryId gone = add(s, root, "gone");
  // The literal spells dir/\/, so the rule lookup below has to strip trailing slashes and
  // backslashes alike to find it as "dir".
  EntryId slashed = add(s, root, "dir/\\/", true);
  remove(s, gone);
  auto map = map_children_by_name(s, s.first_child(root));
  EXPECT_EQ(map.size(), 2u);
  // The child list runs from the newest entry, so `older` is met after `newer` and must win all
  // the same.
  EXPECT_EQ(map.at("a"), older);
  EXPECT_NE(map.at("a"), newer);
  EXPECT_FALSE(map.contains("gone"));

  auto rules = child_names_for_rules(s, s.first_child(root));
  EXPECT_EQ(rules.at("dir"), slashed);
  EXPECT_EQ(rules.at("a"), older);
}

TEST(EntryWalks, LowerNameMapTakesTheLastIdAndKeepsRemovedOnes) {
  IndexStore s;
  EntryId root = add(s, kNoEntry, "/", true);
  EntryId upper = add(s, root, "README");
  EntryId lower = add(s, root, "readme");
  EntryId gone = add(s, root, "Gone");
  remove(s, gone);
  // "README" and "readme" share the key "readme", so the order of this list decides which id the
  // map keeps.
  std::vector<EntryId> ids{upper, lower, gone};
  auto map = map_ids_by_lower_name(s, ids);
  EXPECT_EQ(map.at("readme"), lower);
  EXPECT_EQ(map.at("gone"), gone);

  std::unordered_set<EntryId> set;
  add_live_ids_to_set(s, ids, set);
  EXPECT_EQ(set, (std::unordered_set<EntryId>{upper, lower}));
  // Names come back in list order with their capitals kept; only the removed "Gone" is left out.
  EXPECT_EQ(collect_live_names(s, ids), (std::vector<std::string>{"README", "readme"}));
}

TEST(EntryWalks, SelectedLiveIds) {
  IndexStore s;
  EntryId root = add(s, kNoEntry, "/", true);
  std::vector<EntryId> results;
  for (int i = 0; i < 6; ++i) results.push_back(add(s, root, "r" + std::to_string(i)));
  remove(s, results[1]);
  // Ranges are half-open: {0, 3} covers positions 0, 1 and 2, of which 1 was removed. {5, 7}
  // reaches past the six results, so only position 5 counts.
  std::vector<PositionRange> ranges{{0, 3}, {5, 7}};
  EXPECT_EQ(selected_live_ids(s, ranges, results), (std::vector<EntryId>{results[0], results[2], results[5]}));
  // 12345 was never handed out by this store, so a result list that outlived its entries must be
  // filtered, not looked up blindly.
  std::vector<EntryId> stale{results[0], 12345};
  std::vector<PositionRange> all{{0, 2}};
  EXPECT_EQ(selected_live_ids(s, all, stale), std::vector<EntryId>{results[0]});
}

TEST(EntryWalks, CountLiveSubtree) {
  IndexStore s;
  EntryId root = add(s, kNoEntry, "/data", true);
  EntryId a = add(s, root, "a", true);
  add(s, a, "1");
  EntryId gone = add(s, a, "gone", true);
  add(s, gone, "below");
  add(s, root, "2");
  remove(s, gone);
  EXPECT_EQ(count_live_subtree(s, "/data"), 4u);  // /data, a, 1, 2
  // The folder itself is counted: a and 1 give 2. The removed folder and the entry below it add
  // nothing.
  EXPECT_EQ(count_live_subtree(s, "/data/a"), 2u);
  EXPECT_EQ(count_live_subtree(s, "/data/a/gone"), 0u);
  EXPECT_EQ(count_live_subtree(s, "/elsewhere"), 0u);
}

TEST(EntryWalks, NormalizedRootSet) {
  // Five texts give four roots: "/" and "///" both become "/". The no-break space and the tab are
  // trimmed like plain spaces.
  std::vector<std::string> roots{" /data/ ", "/", "///", "\u00A0/mnt/x//\t", "sftp://h/"};
  auto set = normalized_root_set(roots);
  EXPECT_EQ(set, (std::unordered_set<std::string>{"/data", "/", "/mnt/x", "sftp://h"}));
}

TEST(EntryWalks, TestsOnSingleEntries) {
  IndexStore s;
  EntryId local = add(s, kNoEntry, "/data", true);
  EntryId folder = add(s, local, "f", true);
  EntryId zip = add(s, local, "a.zip");
  EntryId listed_zip = add(s, local, "b.zip");
  // This child is what makes b.zip count as already listed. Being inside an archive, m.zip needs
  // no listing either, though it has no children.
  EntryId member = add(s, listed_zip, "m.zip");
  EntryId server = add(s, kNoEntry, "sftp://h/", true);
  EntryId remote_folder = add(s, server, "r", true);
  EntryId remote_zip = add(s, server, "c.zip");

  EXPECT_TRUE(is_live_local_folder(s, folder));
  EXPECT_TRUE(is_live_local_folder(s, local));
  EXPECT_FALSE(is_live_local_folder(s, zip));
  EXPECT_FALSE(is_live_local_folder(s, remote_folder));

  EXPECT_TRUE(archive_needs_listing(s, zip));
  EXPECT_FALSE(archive_needs_listing(s, listed_zip));
  EXPECT_FALSE(archive_needs_listing(s, member));
  EXPECT_FALSE(archive_needs_listing(s, remote_zip));

  // 9999 is no entry of the store, and position 3 below lies past the end of this list; both must
  // answer false.
  std::vector<EntryId> results{folder, remote_zip, 9999};
  EXPECT_FALSE(result_is_on_server(s, 0, results));
  EXPECT_TRUE(result_is_on_server(s, 1, results));
  EXPECT_FALSE(result_is_on_server(s, 2, results));
  EXPECT_FALSE(result_is_on_server(s, 3, results));

  remove(s, folder);
  remove(s, server);
  EXPECT_FALSE(is_live_local_folder(s, folder));
  // Only `folder` is both removed and local: `server` is removed but remote, and `zip` is still
  // live.
  std::vector<EntryId> ids{folder, server, zip};
  EXPECT_EQ(removed_local_ids(s, ids), std::vector<EntryId>{folder});
}

TEST(EntryWalks, RootMatchesSources) {
  IndexStore s;
  EntryId data = add(s, kNoEntry, "/data/", true);
  EntryId gone = add(s, kNoEntry, "/gone", true);
  EntryId server = add(s, kNoEntry, "ftp://h/", true);
  remove(s, gone);
  std::vector<std::string> sources{"/data", "ftp://h/", "/gone"};
  std::vector<std::string> none;
  // No source list at all lets any live local root match, while the empty list below matches none.
  EXPECT_TRUE(root_matches_sources(s, data, std::nullopt));
  EXPECT_TRUE(root_matches_sources(s, data, std::span<const std::string>(sources)));
  EXPECT_FALSE(root_matches_sources(s, data, std::span<const std::string>(none)));
  EXPECT_FALSE(root_matches_sources(s, gone, std::span<const std::string>(sources)));
  EXPECT_FALSE(root_matches_sources(s, server, std::nullopt));
  // One text is longer than "/data" and one shorter, so a match by prefix in either direction
  // would show up here.
  std::vector<std::string> other{"/data2", "/dat"};
  EXPECT_FALSE(root_matches_sources(s, data, std::span<const std::string>(other)));
}

TEST(EntryWalks, OwnFoldersOwnWholeComponentsOnly) {
  std::vector<std::string> own{"/data/idx", "/home/u/.config/nelvofind/"};
  struct Case {
    const char* path;
    bool outside;
  } cases[] = {
      {"/data/idx", false},
      {"/data/idx/index.bin", false},
      {"/DATA/Idx/x", false},  // compared lower-cased
      {"/data/idx-old", true},
      {"/data/idx-old/index.bin", true},
      {"/data/id", true},
      {"/home/u/.config/nelvofind", false},
      {"/home/u/.config/nelvofind/NelvoFind.ini", false},
      {"/home/u/.config/nelvofindx", true},
      {"/other", true},
  };
  for (const auto& c : cases) EXPECT_EQ(outside_own_folders(c.path, own), c.outside) << c.path;
  EXPECT_TRUE(outside_own_folders("/anything", {}));
  std::vector<std::string> empty_text{""};
  // An empty folder text owns nothing. Taken as a prefix it would own every path.
  EXPECT_TRUE(outside_own_folders("/anything", empty_text));
  std::vector<std::string> root{"/"};
  // "/" owns every absolute path, although stripping its trailing slash would leave the empty text
  // that owns nothing.
  EXPECT_FALSE(outside_own_folders("/anything", root));
}

TEST(EntryWalks, FilterPathsByRoots) {
  IndexStore s;
  add(s, kNoEntry, "/data/", true);
  EntryId gone = add(s, kNoEntry, "/gone", true);
  add(s, kNoEntry, "/", true);
  remove(s, gone);
  // "/data" and "///" match the stored "/data/" and "/" despite the different slashes. "/gone/" is
  // dropped only where removed roots count too. Paths that pass keep their own spelling, as
  // "/new2/" does.
  std::vector<std::string> wanted{"/new", "/data", "/gone/", "///", "/excluded", "/new2/"};
  auto excluded = [](std::string_view p) { return p == "/excluded"; };
  EXPECT_EQ(filter_paths_by_roots(s, wanted, excluded), (std::vector<std::string>{"/new", "/new2/"}));
  EXPECT_EQ(filter_paths_by_live_roots(s, wanted, excluded), (std::vector<std::string>{"/new", "/gone/", "/new2/"}));
  EXPECT_EQ(filter_paths_by_roots(s, wanted, nullptr), (std::vector<std::string>{"/new", "/excluded", "/new2/"}));
}

}  // namespace
}  // namespace nv
