/*
 * Stores the last error per server path text in one map created on first use; each function holds
 * its mutex for the whole call and hands out copies, so no reference into the map escapes the
 * lock.
 */
#include "core/remote/server_errors.h"

#include <mutex>

namespace nv {

namespace {

struct ServerErrors {
  std::mutex mu;
  // std::less<> lets find take a string_view directly; only an insert has to build a std::string
  // key.
  std::map<std::string, RemoteError, std::less<>> map;
};

ServerErrors& errors() {
  static ServerErrors e;
  return e;
}

}  // namespace

void set_server_error(std::string_view server_path_text, const RemoteError& error) {
  std::lock_guard lk(errors().mu);
  errors().map.insert_or_assign(std::string(server_path_text), error);
}

void clear_server_error(std::string_view server_path_text) {
  std::lock_guard lk(errors().mu);
  if (auto it = errors().map.find(server_path_text); it != errors().map.end()) errors().map.erase(it);
}

std::optional<RemoteError> server_error_of(std::string_view server_path_text) {
  std::lock_guard lk(errors().mu);
  auto it = errors().map.find(server_path_text);
  if (it == errors().map.end()) return std::nullopt;
  return it->second;
}

std::map<std::string, RemoteError, std::less<>> server_errors_snapshot() {
  std::lock_guard lk(errors().mu);
  return errors().map;
}

void clear_server_errors_for_tests() {
  std::lock_guard lk(errors().mu);
  errors().map.clear();
}

}  // namespace nv
