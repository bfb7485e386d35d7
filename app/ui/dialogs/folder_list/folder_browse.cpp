/*
 * Runs one folder chooser at a time for several text fields through a shared slot.
 * start_folder_browse fills the slot with the request and the asking field's name;
 * take_folder_browse is then polled and hands the answer to that field alone. A filled slot blocks
 * further requests.
 */
#include "ui/dialogs/folder_list/folder_browse.h"

#include <utility>

#include "core/base/translate.h"
#include "ui/i18n/tr.h"

namespace nv {

bool folder_browse_enabled(const BrowseHost& host, const std::optional<FolderBrowse>& slot) {
  return host.chooser != nullptr && !slot.has_value();
}

std::string_view folder_browse_blocked_reason(const BrowseHost& host, const std::optional<FolderBrowse>& slot) {
  if (host.chooser == nullptr) return tr_key("The desktop's file chooser is not available");
  if (slot.has_value()) return tr_key("A folder chooser is open already");
  return {};
}

bool start_folder_browse(std::optional<FolderBrowse>& slot, const BrowseHost& host, std::string field) {
  if (!folder_browse_enabled(host, slot)) return false;
  ChooserQuestion question;
  question.kind = ChooserKind::choose_folder;
  question.title = std::string(tr("Choose a folder"));
  question.parent_window = host.parent_window;
  auto request = host.chooser->ask(question, host.repaint);
  // Without a request the slot stays empty, so browsing remains enabled.
  if (!request) return false;
  slot = FolderBrowse{std::move(request), std::move(field)};
  return true;
}

std::optional<ChooserAnswer> take_folder_browse(std::optional<FolderBrowse>& slot, std::string_view field) {
  // A poll for another field leaves the answer waiting for its owner.
  if (!slot || slot->field != field || !slot->request) return std::nullopt;
  auto answer = slot->request->answer()->peek();
  if (!answer) return std::nullopt;
  // Frees the slot for any outcome, a cancel included.
  slot.reset();
  return answer;
}

}  // namespace nv
