/*
 * Builds the credential account text from a server's fields; the other two functions keep no
 * state, one ignoring its argument and one returning an empty list.
 */
#include "ui/app/server_seams.h"

namespace nv {

std::string server_secret_account(const ServerRecord& server) {
  return std::string(server_scheme_text(server.protocol)) + "://" + escape_server_user(server.user) + "@" +
         server_host_text(server.host) + ":" + std::to_string(server.port);
}

void delete_server_secret(const std::string&) {}

std::vector<std::string> take_saved_server_paths() { return {}; }

}  // namespace nv
