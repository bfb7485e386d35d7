/*
 * Maps errno values to the few error kinds callers branch on, while the message keeps the system's
 * own text.
 */
#include "core/base/result.h"

#include <cerrno>
#include <cstring>

namespace nv {

IoError IoError::from_errno(int err, const std::string& context) {
  IoErrorKind kind = IoErrorKind::other;
  switch (err) {
    case ENOENT:
    // A path that runs through something other than a folder counts as absent too.
    case ENOTDIR:
      kind = IoErrorKind::not_found;
      break;
    case EACCES:
    case EPERM:
      kind = IoErrorKind::permission_denied;
      break;
    case EINTR:
      kind = IoErrorKind::interrupted;
      break;
    case EINVAL:
      kind = IoErrorKind::invalid_data;
      break;
    default:
      break;
  }
  std::string msg = std::strerror(err);
  if (!context.empty()) msg = context + ": " + msg;
  return {kind, std::move(msg)};
}

}  // namespace nv
