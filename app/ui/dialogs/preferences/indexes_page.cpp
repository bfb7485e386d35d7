#include "ui/dialogs/preferences/indexes_page.h"

#include "ui/i18n/tr.h"
#include "ui/widgets/labels.h"

namespace nv {

ServerListOwner indexes_server_owner(IndexesPageState& page, Settings& edited) {
  return ServerListOwner{edited.servers, page.server_form, page.server_notice, page.pending_secrets};
}

void draw_indexes_page(IndexesPageState&, Settings&, const PageContext&) {
  heading_label(tr("Folders"));
}

}  // namespace nv
