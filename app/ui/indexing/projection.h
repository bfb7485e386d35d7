#pragma once
// The instant exclusion projection on the window's side: "Exclude from index"
// hides the covered rows in the frame the user asked, long before the
// exclusions update has taken the entries out of the index, and the offer to
// undo the exclusion puts them back.
//
//   project_exclusion_request   hides what a request covers among the
//                               selected entries (before the rules are known)
//   project_exclusion_settings  the rules are known: hides the selection when
//                               nothing is hidden yet, records the undo offer
//                               (10 s) and applies the settings, which starts
//                               the exclusions update
//   clear_exclusion_projection  puts the rows shown before back (a cancelled
//                               question, a request that added no rule)
//   undo_exclusion              the Undo of "Excluded {what}"
//
// The mask (core/search/hidden_mask.h) stays in force after the settings are
// applied, so results that still hold the excluded entries come out filtered
// (ui/state/results_intake.h) until the update's ExclusionsApplied empties it.
//
// The snapshot of the rows shown before the first projection lives in
// `projection` until project_exclusion_settings moves it into the undo offer
// or clear_exclusion_projection puts it back.
//
// GUI thread only.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "core/index/entry_record.h"
#include "core/rules/exclusion_request.h"
#include "core/settings/settings.h"
#include "ui/state/app_host.h"

namespace nv {

struct MainApp;
struct ResultsState;

// How long the offer to undo an exclusion lasts.
inline constexpr auto kUndoOfferTime = std::chrono::seconds(10);

// Hides at once what `request` covers among `ids` (the selected entries) and
// everything below them; the rows shown before are kept for the undo.
void project_exclusion_request(MainApp& app, const ExclusionRequest& request, std::span<const EntryId> ids);

// Applies settings computed for an exclusion: when their rules equal those in
// force, only ends the projection; otherwise hides the selected rows when no
// projection is shown yet, records the undo offer and applies the settings.
void project_exclusion_settings(MainApp& app, AppHost& host, Settings settings, std::string what);

// Puts back the rows of the snapshot, if any, and empties the mask.
void clear_exclusion_projection(ResultsState& results);

// The parent id and folder flag of every entry, as the shown result copied
// them (empty before the first result).
std::span<const std::uint32_t> shown_parents(const ResultsState& results);
std::span<const std::uint8_t> shown_folder_flags(const ResultsState& results);

// Filters the shown result (and its groups) through the mask in force.
void reapply_exclusion_projection(ResultsState& results);

// Takes the undo offer (nothing without one), empties the mask, puts back the
// rows shown before the exclusion when the same search is still shown, and
// applies the current settings without the rules that exclusion added.
void undo_exclusion(MainApp& app, AppHost& host);

}  // namespace nv
