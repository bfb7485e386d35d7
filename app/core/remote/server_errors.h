#pragma once
// server_errors: why each server was last not listed, for the status line of
// a scan and the rows of the server list. Keyed by server path text; an entry
// is replaced by the next failure and dropped by the next listing that ends
// without an error.
//
// Process-wide behind one mutex, taken only around the map itself; any thread.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/remote/remote_error.h"

namespace nv {

void set_server_error(std::string_view server_path_text, const RemoteError& error);
void clear_server_error(std::string_view server_path_text);
std::optional<RemoteError> server_error_of(std::string_view server_path_text);
// Every entry (the server list shows them all).
std::map<std::string, RemoteError, std::less<>> server_errors_snapshot();
// Empties the map (tests).
void clear_server_errors_for_tests();

}  // namespace nv
