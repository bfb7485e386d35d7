/*
 * Builds a server list with made-up records and an open form, then draws both with the functions
 * that serve a real list owner. The form is opened from the first record, and a changed key is fed
 * in as a test answer, so the form model itself sets the warning. The sample object holds the
 * state between frames, while the owner and draw context are rebuilt on every draw.
 */
#include "ui/dialogs/servers/server_form_sample.h"

#include <imgui.h>

#include "core/base/translate.h"
#include "core/remote/server_errors.h"
#include "ui/dialogs/servers/server_dialog.h"
#include "ui/i18n/tr.h"
#include "ui/widgets/floating_window.h"

namespace nv {

namespace {

ServerRecord sample_record(ServerProtocol protocol, std::string host, std::string user, std::string folder) {
  ServerRecord r;
  r.protocol = protocol;
  r.host = std::move(host);
  r.port = default_server_port(protocol);
  r.user = std::move(user);
  r.folder = std::move(folder);
  return r;
}

}  // namespace

std::unique_ptr<ServerFormSample> make_server_form_sample(std::string_view show) {
  if (show != "server-form" && show != "server-form-key-changed") return nullptr;
  auto s = std::make_unique<ServerFormSample>();
  ServerRecord reports = sample_record(ServerProtocol::Sftp, "files.example.com", "maria", "/reports");
  // Set before the form is opened from this record: the answer below carries another fingerprint,
  // and a changed key needs a confirmed one to differ from.
  reports.trusted_fingerprint = "SHA256:3q7bZkR1v0oZ9mA2cW8yTn4uXePj6HdLs5fGiKoQ1wE";
  const ServerRecord archive = sample_record(ServerProtocol::Ftps, "archive.example.org", "scans", "/2024");
  s->servers = {reports, archive};
  // The list shows a listing error under the second server.
  set_server_error(server_path_text(archive), RemoteError::host_not_found(archive.host));

  ServerForm f = server_form_for_edit(reports);
  f.secret.assign("sample-secret");  // shown only as bullets
  if (show == "server-form") {
    f.status = tr_format("Connected: {count} items in the folder", {{"count", "128"}});
  } else {
    apply_server_test_result(f, fail(RemoteError{RemoteErrorCode::ServerKeyChanged,
                                                 "SHA256:Vw2mQx9Lr4Tn8KjZc1fHs6bYp0eGuA3iDoN7tXlWk5M", 0}));
  }
  s->form = std::move(f);
  return s;
}

void draw_server_form_sample(ServerFormSample& s) {
  // The owner holds references, so edits in the list or form land in the sample and are still
  // there next frame.
  ServerListOwner owner{s.servers, s.form, s.notice, s.pending};
  ServerListDrawContext context;
  context.chooser = s.chooser.get();
  const ImGuiViewport* v = ImGui::GetMainViewport();
  // The list on the left, the form beside it, neither hiding the other.
  ImGui::SetNextWindowPos(ImVec2(v->WorkPos.x + 10, v->WorkPos.y + 60), ImGuiCond_Appearing);
  ImGui::SetNextWindowSize(ImVec2(470, 220), ImGuiCond_Appearing);
  bool open = true;
  if (begin_floating_window("server_list_sample", tr("Indexes"), &open,
                            ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
    draw_server_list(owner, context);
  }
  end_floating_window();
  server_dialog(owner, context);
  // Runs after server_dialog because ImGui moves a window by name only once it exists. The list
  // spans x 10 to 480, so 500 leaves a gap of 20.
  ImGui::SetWindowPos("###server_form", ImVec2(v->WorkPos.x + 500, v->WorkPos.y + 60), ImGuiCond_Always);
}

}  // namespace nv
