/*
 * Turns settings into boxes and folder lists, edits that working copy, and turns it back into
 * settings. index_choice_from_settings sorts the stored folders into user folder, subfolders and
 * others; the edit functions change the choice and its message; apply_index_choice rebuilds drives
 * and folders from the boxes. rebase_index_choice then lays the edited fields over the settings in
 * force at that moment.
 */
#include "ui/dialogs/setup/setup_model.h"

#include <algorithm>

#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/settings/folder_list.h"
#include "ui/dialogs/folder_list/folder_list_edit.h"
#include "ui/i18n/tr.h"

namespace nv {

namespace {

bool contains(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

bool names_drive(const std::vector<std::string>& list, std::string_view drive) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return iequals_ascii(s, drive); });
}

std::vector<std::string> ticked_paths(const std::vector<ChoiceEntry>& entries) {
  std::vector<std::string> out;
  for (const ChoiceEntry& e : entries)
    if (e.ticked) out.push_back(e.path);
  return out;
}

// The folders that count as indexed already: the ticked drives, then the
// user folder or, while it is not ticked, the ticked subfolders.
std::vector<std::string> covering_roots(const IndexChoice& choice) {
  // Order matters: add_folder_to_choice reports the first root that covers a folder, so a ticked
  // drive is named before the user folder. The other folders are left out because
  // add_folder_to_list checks those itself.
  std::vector<std::string> roots = ticked_paths(choice.drives);
  if (choice.whole_user_folder) {
    if (!choice.user_folder.empty()) roots.push_back(choice.user_folder);
  } else {
    for (std::string& p : ticked_paths(choice.user_subfolders)) roots.push_back(std::move(p));
  }
  return roots;
}

}  // namespace

IndexChoice index_choice_from_settings(const Settings& settings, std::vector<std::string> drives, bool first_run,
                                       const HomeAndUserFolders& home) {
  IndexChoice c;
  c.user_folder = home.home;
  std::vector<std::string> folders;
  for (const std::string& f : settings.folders) folders.push_back(trim_folder_text(f));

  // The subfolders get their own ticks even when this is true; while it holds, covering_roots and
  // apply_index_choice ignore them.
  c.whole_user_folder = first_run || (!c.user_folder.empty() && contains(folders, c.user_folder));
  for (const std::string& sub : home.folders) c.user_subfolders.push_back({sub, contains(folders, sub)});
  for (std::string& d : drives) {
    // Worked out before the path is moved into the entry on the next line.
    const bool ticked = !first_run && settings.all_fixed_drives && !names_drive(settings.skip_drives, d);
    c.drives.push_back({std::move(d), ticked});
  }
  for (std::string& f : folders) {
    // A folder that already has a box must not be listed again, or unticking the box would not
    // remove it from the result.
    const bool is_user_folder = f == c.user_folder || std::any_of(c.user_subfolders.begin(), c.user_subfolders.end(),
                                                                  [&](const ChoiceEntry& s) { return s.path == f; });
    if (!is_user_folder) c.other_folders.push_back(std::move(f));
  }
  c.settings = clone_settings(settings);
  c.first_run = first_run;
  return c;
}

IndexChoice index_choice_from_settings(const Settings& settings, std::vector<std::string> drives, bool first_run) {
  return index_choice_from_settings(settings, std::move(drives), first_run, home_with_user_folders());
}

Settings apply_index_choice(const IndexChoice& choice) {
  Settings out = clone_settings(choice.settings);
  const std::vector<std::string> ticked_drives = ticked_paths(choice.drives);

  out.all_fixed_drives = !ticked_drives.empty();
  out.skip_drives.clear();
  // With /mnt/a ticked, /mnt/b unticked and an old skip list of /mnt/b and /mnt/c, this loop keeps
  // /mnt/c, which was not offered, and the next step adds /mnt/b.
  for (const std::string& skipped : choice.settings.skip_drives) {
    const bool offered = std::any_of(choice.drives.begin(), choice.drives.end(),
                                     [&](const ChoiceEntry& d) { return iequals_ascii(d.path, skipped); });
    if (!offered) out.skip_drives.push_back(skipped);
  }
  if (out.all_fixed_drives) {
    for (const ChoiceEntry& d : choice.drives)
      if (!d.ticked && !names_drive(out.skip_drives, d.path)) out.skip_drives.push_back(d.path);
  }

  // The user folder or subfolders go first, so that other folders inside them are dropped as
  // covered: /home/u followed by /home/u/x and /data leaves /home/u and /data.
  std::vector<std::string> candidates;
  if (choice.whole_user_folder) {
    candidates.push_back(choice.user_folder);
  } else {
    candidates = ticked_paths(choice.user_subfolders);
  }
  candidates.insert(candidates.end(), choice.other_folders.begin(), choice.other_folders.end());
  out.folders.clear();
  for (const std::string& candidate : candidates) {
    // On a first run without HOME the whole-folder box is ticked but its path is empty; that
    // candidate drops out here.
    if (!trim_folder_text(candidate).empty()) add_folder_to_list(out.folders, candidate, ticked_drives);
  }
  return out;
}

bool nothing_chosen(const Settings& record) {
  return !record.all_fixed_drives && record.folders.empty() && record.servers.empty();
}

bool add_folder_to_choice(IndexChoice& choice, std::string_view folder) {
  const std::string value = trim_folder_text(folder);
  if (value.empty()) return true;
  if (std::optional<std::string> refusal = folder_text_refusal(value, /*list_item=*/true)) {
    choice.message = std::move(*refusal);
    return false;
  }
  AddFolderOutcome outcome;
  // Ticked roots are checked here because add_folder_to_list below gets no drives and sees just
  // the other folders. A covered folder is not stored, so unticking its root later does not bring
  // it back.
  for (const std::string& root : covering_roots(choice)) {
    if (path_within(value, root)) {
      outcome.kind = AddFolderOutcome::Kind::CoveredBy;
      outcome.covering = trim_folder_text(root);
      break;
    }
  }
  if (outcome.kind != AddFolderOutcome::Kind::CoveredBy) outcome = add_folder_to_list(choice.other_folders, value, {});
  choice.message = add_index_folder(outcome, value);
  return true;
}

void remove_other_folder(IndexChoice& choice, std::size_t index) {
  if (index < choice.other_folders.size()) {
    choice.other_folders.erase(choice.other_folders.begin() + static_cast<std::ptrdiff_t>(index));
  }
  choice.message.clear();
}

void tick_all_drives(IndexChoice& choice, bool ticked) {
  for (ChoiceEntry& d : choice.drives) d.ticked = ticked;
}

void take_setup_browse_answer(IndexChoice& choice) {
  const std::optional<ChooserAnswer> answer = take_folder_browse(choice.browse, kSetupFolderField);
  if (!answer) return;
  // The return value can be ignored: a refusal has already put its reason into the message. A
  // cancel matches neither test and leaves the message as it was.
  if (answer->outcome == ChooserOutcome::chosen) add_folder_to_choice(choice, chosen_folder_value(answer->path));
  if (answer->outcome == ChooserOutcome::unavailable) choice.message = answer->message;
}

std::string folder_display_name(std::string_view path) {
  const std::string_view trimmed = strip_trailing_separators(path, /*backslash_too=*/true);
  const std::size_t cut = trimmed.find_last_of("/\\");
  const std::string_view name = cut == std::string_view::npos ? trimmed : trimmed.substr(cut + 1);
  // For "/home/u/music/" the name is "music"; if the list holds "Music", that spelling is the
  // translation key, not the one in the path. Other names are shown as they stand.
  for (std::string_view standard : kStandardFolderNames) {
    if (iequals_ascii(name, standard)) return std::string(tr(standard));
  }
  return std::string(name);
}

Settings rebase_index_choice(const Settings& chosen, const Settings& current) {
  // Starts from the settings in force, so a field newly made editable in this window must also be
  // copied below, or its change is lost on Apply.
  Settings out = clone_settings(current);
  out.all_fixed_drives = chosen.all_fixed_drives;
  out.skip_drives = chosen.skip_drives;
  out.folders = chosen.folders;
  out.servers = chosen.servers;
  out.preset_system = chosen.preset_system;
  out.preset_temporary = chosen.preset_temporary;
  out.preset_application = chosen.preset_application;
  out.skip_build_folders = chosen.skip_build_folders;
  out.index_archives = chosen.index_archives;
  return out;
}

}  // namespace nv
