/*
 * Checks the two steps from an exclusion request to hidden rows. First exclusion_request_marks
 * turns the selected rows into the ids to mark; then build_hidden_mask spreads those marks down
 * the parent list into one byte per entry. Both work on plain lists indexed by entry id, so a
 * small hand-written tree is enough.
 */
#include "core/search/hidden_mask.h"

#include <map>

#include <gtest/gtest.h>

namespace nv {
namespace {

using Ids = std::vector<EntryId>;
constexpr std::uint32_t kNone = kNoEntry;

// A displayed tree:       0 /data
//                          1 docs          5 Photos
//                           2 a.TXT         6 b.txt
//                           3 deep          7 .cache
//                            4 c.txt
//                         8 x.txt inside 9 (a parent with a greater id)
//                         9 odd
struct Shown {
  // Position is the entry id in both lists, so they must stay equally long. Entry 8 names 9 as its
  // parent, the one link that points to a greater id.
  std::vector<std::uint32_t> parents{kNone, 0, 1, 1, 3, 0, 5, 0, 9, 0};
  std::vector<std::uint8_t> folders{1, 1, 0, 1, 0, 1, 0, 1, 0, 1};
  // Row 8 is left out on purpose, to stand for a row whose extension is not prepared.
  std::map<EntryId, std::string> extensions{{2, "TXT"}, {6, "txt"}, {4, "txt"}};

  // The returned function refers to this object and hands out views into its strings, so it must
  // not outlive the object.
  RowExtensionFn ext() const {
    return [this](EntryId id) -> std::optional<std::string_view> {
      auto it = extensions.find(id);
      if (it == extensions.end()) return std::nullopt;
      return std::string_view(it->second);
    };
  }
  Ids marks(ExclusionRequestKind kind, Ids ids, std::string value = {}) const {
    return exclusion_request_marks(ExclusionRequest{kind, std::move(value)}, ids, parents, folders, ext());
  }
};

// Needs a mask that is not null, since its size is read directly.
Ids hidden_ids(const HiddenMask& m) {
  Ids out;
  for (EntryId i = 0; i < m->size(); ++i)
    if (mask_hides(m, i)) out.push_back(i);
  return out;
}

TEST(HiddenMask, MarkedFolderHidesEverythingBelowIt) {
  Shown s;
  HiddenMask m = build_hidden_mask(Ids{1}, s.parents);
  EXPECT_EQ(m->size(), s.parents.size());
  EXPECT_EQ(hidden_ids(m), (Ids{1, 2, 3, 4}));
  EXPECT_FALSE(mask_hides(m, 10)) << "entries added after the displayed result stay visible";
  EXPECT_FALSE(mask_hides(m, kNoEntry));
  EXPECT_TRUE(mask_hides_any(m));
}

TEST(HiddenMask, AParentWithAGreaterIdPassesNothingOn) {
  Shown s;
  EXPECT_EQ(hidden_ids(build_hidden_mask(Ids{9}, s.parents)), (Ids{9}));
  // Entry 9 is hidden through its parent 0, but 8 stays visible because its parent has the greater
  // id.
  EXPECT_EQ(hidden_ids(build_hidden_mask(Ids{0}, s.parents)), (Ids{0, 1, 2, 3, 4, 5, 6, 7, 9}));
}

TEST(HiddenMask, EmptyAndNullMasksHideNothing) {
  EXPECT_FALSE(mask_hides_any(nullptr));
  EXPECT_FALSE(mask_hides(nullptr, 0));
  Shown s;
  HiddenMask none = build_hidden_mask(Ids{}, s.parents);
  EXPECT_FALSE(mask_hides_any(none));
  HiddenMask beyond = build_hidden_mask(Ids{100, kNoEntry}, s.parents);
  EXPECT_FALSE(mask_hides_any(beyond)) << "marks beyond the list are ignored";
}

TEST(ExclusionRequestMarks, EachKindMarksWhatItCovers) {
  Shown s;
  struct Case {
    const char* what;
    ExclusionRequestKind kind;
    Ids ids;
    std::string value;
    Ids want;
  };
  // Marks keep the order of the selection. A file row marks its parent for folder_path, so 2 and 6
  // give 1 and 5. For folder_start, file 6 is dropped and folder 1 is marked although "docs" has
  // no leading dot: names are not passed in here.
  const Case cases[] = {
      {"folder path on a folder row", ExclusionRequestKind::folder_path, {3}, "", {3}},
      {"files in this folder", ExclusionRequestKind::folder_path, {2, 6}, "", {1, 5}},
      {"file of a root without parent list", ExclusionRequestKind::folder_path, {42}, "", {}},
      {"extension, any ASCII case", ExclusionRequestKind::extension, {2, 6, 4, 1}, "txt", {2, 6, 4}},
      {"extension of a row not prepared", ExclusionRequestKind::extension, {8}, "txt", {}},
      {"extension of another length", ExclusionRequestKind::extension, {2}, "tx", {}},
      {"name marks folders and files", ExclusionRequestKind::name, {3, 6}, "", {3, 6}},
      {"folder start on a mixed selection", ExclusionRequestKind::folder_start, {7, 6, 1}, ".", {7, 1}},
      {"custom rule", ExclusionRequestKind::custom_rule, {1, 2}, "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(s.marks(c.kind, c.ids, c.value), c.want) << c.what;
}

TEST(ExclusionRequestMarks, FilesInThisFolderHideTheFoldersWholeContents) {
  Shown s;
  // File 4 marks its parent 3, and the mask then hides the folder and the file.
  HiddenMask m = build_hidden_mask(s.marks(ExclusionRequestKind::folder_path, {4}), s.parents);
  EXPECT_EQ(hidden_ids(m), (Ids{3, 4}));
}

}  // namespace
}  // namespace nv
