#pragma once
// What applying settings needs of the servers subsystem, whose own code
// (credential store, server form) comes later: the credential-store account
// of a server, forgetting a stored secret, and the servers the server form
// saved. Until then no secret is stored, so forgetting one does nothing, and
// the server form saves nothing.
//
// GUI thread only.

#include <string>
#include <vector>

#include "core/remote/server_path.h"

namespace nv {

// The account under which a server's secret is stored: scheme, "://", the
// escaped user, "@", the host text, ":" and the port (always written).
std::string server_secret_account(const ServerRecord& server);

// Forgets the secret stored under `account`; errors are ignored.
void delete_server_secret(const std::string& account);

// The server path texts the server form saved since the last call; the list
// is emptied.
std::vector<std::string> take_saved_server_paths();

}  // namespace nv
