/*
 * Checks the button row of a message box as plain functions, with no ImGui frame: which button
 * Enter or Escape answers, when the box may take keys, and how the buttons are ordered, spaced and
 * placed. The tests build a short button list and compare the results, which refer to buttons by
 * their position in that list rather than by their place on screen. Order, extra gap and widths
 * come together in the placement tests at the end, which check x positions.
 */
#include "kit/dialogs/message_buttons.h"

#include <gtest/gtest.h>

namespace nv::kit {
namespace {

using K = ButtonKind;

std::vector<MessageButton> make(std::initializer_list<std::pair<const char*, K>> list) {
  std::vector<MessageButton> out;
  for (const auto& [label, kind] : list) out.push_back({label, kind});
  return out;
}

// Turns the returned indices into labels, so an expected order reads as it would on screen.
std::vector<std::string> labels_left_to_right(const std::vector<MessageButton>& b, bool rtl) {
  std::vector<std::string> out;
  for (size_t i : message_buttons_left_to_right(b, rtl)) out.push_back(b[i].label);
  return out;
}

// OK is index 0 and Cancel index 1; the numbers expected from this list below are these positions.
const std::vector<MessageButton> kOkCancel = make({{"OK", K::Accept}, {"Cancel", K::Cancel}});

TEST(ResolveMessageKeys, DefaultCancelTakesEnterAndEscape) {
  EXPECT_EQ(resolve_message_keys(kOkCancel, 1, /*enter=*/true, /*escape=*/false), 1u);
  EXPECT_EQ(resolve_message_keys(kOkCancel, 1, false, true), 1u);
  EXPECT_EQ(resolve_message_keys(kOkCancel, 1, false, false), std::nullopt);
}

TEST(ResolveMessageKeys, WithoutDefaultEnterTakesTheFirstAccept) {
  // A Secondary stands first and two Accepts follow, so index 1 proves both that Enter skips other
  // kinds and that the earlier Accept wins.
  auto b = make({{"Later", K::Secondary}, {"Yes", K::Accept}, {"Also", K::Accept}});
  EXPECT_EQ(resolve_message_keys(b, std::nullopt, true, false), 1u);
  EXPECT_EQ(resolve_message_keys(kOkCancel, std::nullopt, true, false), 0u);
}

TEST(ResolveMessageKeys, DefaultOutOfRangeFallsBackToAccept) {
  // With two buttons, 2 is the first index past the end, so this catches an off-by-one in the
  // range check.
  EXPECT_EQ(resolve_message_keys(kOkCancel, 2, true, false), 0u);
  EXPECT_EQ(resolve_message_keys(kOkCancel, 99, true, false), 0u);
}

TEST(ResolveMessageKeys, SingleButtonAnswersBothKeys) {
  // The kind is Secondary on purpose: among several buttons it answers neither key, so being alone
  // is what makes it answer here.
  auto b = make({{"Close", K::Secondary}});
  EXPECT_EQ(resolve_message_keys(b, std::nullopt, true, false), 0u);
  EXPECT_EQ(resolve_message_keys(b, std::nullopt, false, true), 0u);
}

TEST(ResolveMessageKeys, SecondaryAndExtraAnswerNeitherKey) {
  auto b = make({{"Keep", K::Secondary}, {"Details", K::Extra}});
  EXPECT_EQ(resolve_message_keys(b, std::nullopt, true, false), std::nullopt);
  EXPECT_EQ(resolve_message_keys(b, std::nullopt, false, true), std::nullopt);
  EXPECT_EQ(resolve_message_keys(b, std::nullopt, true, true), std::nullopt);
}

TEST(ResolveMessageKeys, CancelWinsWhenBothKeysComeInOneFrame) {
  EXPECT_EQ(resolve_message_keys(kOkCancel, std::nullopt, true, true), 1u);
  // Even an explicit default of OK loses to Escape when both keys arrive together.
  EXPECT_EQ(resolve_message_keys(kOkCancel, 0, true, true), 1u);
  // Without a Cancel button and with several buttons, Enter decides.
  auto b = make({{"Keep", K::Secondary}, {"Go", K::Accept}});
  EXPECT_EQ(resolve_message_keys(b, std::nullopt, true, true), 1u);
}

TEST(ResolveMessageKeys, NoButtonsNeverAnswer) {
  EXPECT_EQ(resolve_message_keys({}, std::nullopt, true, true), std::nullopt);
  // In an empty list even index 0 is out of range and must not come back as an answer.
  EXPECT_EQ(resolve_message_keys({}, 0, true, false), std::nullopt);
}

TEST(MessageBoxTakesKeys, OnlyWhenTopmostWithoutClickOrPopup) {
  // The one accepted combination; each line below flips a single argument, so each condition is
  // shown to block the keys by itself.
  EXPECT_TRUE(message_box_takes_keys(false, true, false));
  EXPECT_FALSE(message_box_takes_keys(true, true, false));
  EXPECT_FALSE(message_box_takes_keys(false, false, false));
  EXPECT_FALSE(message_box_takes_keys(false, true, true));
}

TEST(MessageButtonOrder, MixedKindsReadExtraSecondaryCancelAccept) {
  auto b = make({{"A", K::Accept}, {"C", K::Cancel}, {"E", K::Extra}, {"S", K::Secondary}});
  EXPECT_EQ(labels_left_to_right(b, false), (std::vector<std::string>{"E", "S", "C", "A"}));
  EXPECT_EQ(labels_left_to_right(b, true), (std::vector<std::string>{"A", "C", "S", "E"}));
  EXPECT_EQ(message_button_order(b, false), (std::vector<size_t>{2, 3, 1, 0}));
  EXPECT_EQ(message_button_order(b, true), (std::vector<size_t>{0, 1, 3, 2}));
  // Placement starts at the edge the row is filled from, right or mirrored left, so the same
  // sequence serves both directions.
  EXPECT_EQ(message_button_placement(b, false), (std::vector<size_t>{0, 1, 3, 2}));
  EXPECT_EQ(message_button_placement(b, true), (std::vector<size_t>{0, 1, 3, 2}));
}

TEST(MessageButtonOrder, OkIsRightmostLeftToRightAndLeftmostMirrored) {
  EXPECT_EQ(labels_left_to_right(kOkCancel, false), (std::vector<std::string>{"Cancel", "OK"}));
  EXPECT_EQ(labels_left_to_right(kOkCancel, true), (std::vector<std::string>{"OK", "Cancel"}));
}

TEST(MessageButtonOrder, EqualKindsKeepTheOwnersOrder) {
  // Equal kinds must not be reordered by the sort; the mirrored row is the exact reverse.
  auto b = make({{"First", K::Accept}, {"Second", K::Accept}});
  EXPECT_EQ(labels_left_to_right(b, false), (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(labels_left_to_right(b, true), (std::vector<std::string>{"Second", "First"}));
}

TEST(MessageButtonGap, OnlyNextToAnExtraButton) {
  // The gap of 16 appears when exactly one of the two neighbours is Extra, whichever comes first;
  // two Extras side by side get none.
  struct Case {
    K previous, current;
    float want;
  } cases[] = {
      {K::Extra, K::Secondary, 16.0f}, {K::Secondary, K::Extra, 16.0f}, {K::Cancel, K::Extra, 16.0f},
      {K::Extra, K::Extra, 0.0f},      {K::Accept, K::Cancel, 0.0f},     {K::Cancel, K::Secondary, 0.0f},
  };
  for (const auto& c : cases)
    EXPECT_EQ(message_button_extra_gap(c.previous, c.current), c.want)
        << static_cast<int>(c.previous) << "->" << static_cast<int>(c.current);
}

TEST(PlaceMessageButtons, LeftToRightFillsFromTheRightEdge) {
  auto b = make({{"A", K::Accept}, {"C", K::Cancel}, {"E", K::Extra}, {"S", K::Secondary}});
  std::vector<float> w = {84, 90, 100, 84};
  auto x = place_message_buttons(b, w, false, 0.0f, 380.0f, 8.0f);
  EXPECT_EQ(x[0], 296.0f);               // Accept against the right edge
  EXPECT_EQ(x[1], 296.0f - 8 - 90);      // Cancel
  EXPECT_EQ(x[3], x[1] - 8 - 84);        // Secondary
  // The row needs 358 of buttons, 24 of spacing and the 16 gap, 398 in all, so this x is -18: a
  // row wider than its 380 runs past the left edge instead of being squeezed.
  EXPECT_EQ(x[2], x[3] - 8 - 16 - 100);  // Extra: one extra gap, on its side only
}

TEST(PlaceMessageButtons, RightToLeftMirrorsTheRow) {
  auto b = make({{"A", K::Accept}, {"C", K::Cancel}, {"E", K::Extra}, {"S", K::Secondary}});
  std::vector<float> w = {84, 90, 100, 84};
  // Positions come back in the list's order, so x[3] belongs to Secondary although it is placed
  // third.
  auto x = place_message_buttons(b, w, true, 10.0f, 390.0f, 8.0f);
  EXPECT_EQ(x[0], 10.0f);
  EXPECT_EQ(x[1], 10.0f + 84 + 8);
  EXPECT_EQ(x[3], x[1] + 90 + 8);
  EXPECT_EQ(x[2], x[3] + 84 + 8 + 16);
}

TEST(PlaceMessageButtons, SecondaryAndExtraAreSetApart) {
  auto b = make({{"Keep", K::Secondary}, {"Details", K::Extra}});
  std::vector<float> w = {84, 84};
  auto x = place_message_buttons(b, w, false, 0.0f, 380.0f, 8.0f);
  EXPECT_EQ(x[0], 296.0f);
  // Details starts at 296 - 8 - 16 - 84 = 188 and ends at 272, which leaves 24 before Keep.
  EXPECT_EQ(x[0] - (x[1] + 84.0f), 24.0f);  // 16 plus the normal spacing
}

}  // namespace
}  // namespace nv::kit
