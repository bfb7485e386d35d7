#pragma once
// The sample owner that `--show server-form` and `--show server-form-key-changed`
// open for screenshots: a small window with a server list, and its form open
// over it (an SFTP server with a typed password shown masked; the second
// value with a changed host key's warning). Nothing is read or stored.
//
// GUI thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialogs/servers/server_form_model.h"

namespace nv {

struct ServerFormSample {
  std::vector<ServerRecord> servers;
  std::optional<ServerForm> form;
  std::string notice;
  PendingSecrets pending;
  // "Browse..." works in the sample too (no repaint: its answer shows with
  // the next input event).
  std::shared_ptr<FileChooser> chooser = portal_file_chooser();
};

// The sample for a --show value; null for any other value.
std::unique_ptr<ServerFormSample> make_server_form_sample(std::string_view show);

// Draws the sample's list window and its form (after every other window).
void draw_server_form_sample(ServerFormSample& sample);

}  // namespace nv
