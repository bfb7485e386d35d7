#include "core/base/result.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace nv {
namespace {

// The shown texts stay as they were (saved outcomes and the status line carry
// them), while the decision rests on the kind alone.
TEST(IoErrorTest, NamedErrorsKeepTheirMessagesAndAreToldByKind) {
  struct Case {
    IoError error;
    IoErrorKind kind;
    const char* message;
    bool cancelled;
    bool bad_index;
  };
  const Case cases[] = {
      {IoError::cancelled(), IoErrorKind::cancelled, "cancelled", true, false},
      {IoError::bad_index(), IoErrorKind::bad_index, "bad index cache", false, true},
      {IoError::unexpected_eof(), IoErrorKind::unexpected_eof, "failed to fill whole buffer", false, false},
      {IoError::write_zero(), IoErrorKind::other, "failed to write whole buffer", false, false},
      // The same words from elsewhere (a server's reply, a file's damage) are
      // not the program's own stop or a damaged index.
      {IoError::other("cancelled"), IoErrorKind::other, "cancelled", false, false},
      {IoError::invalid_data("bad index cache"), IoErrorKind::invalid_data, "bad index cache", false, false},
      {IoError::from_errno(EINTR), IoErrorKind::interrupted, nullptr, false, false},
  };
  for (const Case& c : cases) {
    const std::string& m = c.error.message();
    EXPECT_EQ(c.error.kind(), c.kind) << m;
    if (c.message != nullptr) {
      EXPECT_EQ(m, c.message);
    }
    EXPECT_EQ(c.error.is_cancelled(), c.cancelled) << m;
    EXPECT_EQ(c.error.is_bad_index(), c.bad_index) << m;
  }
}

TEST(IoErrorTest, FromErrnoNamesTheKindAndPutsTheContextFirst) {
  struct Case {
    int err;
    IoErrorKind kind;
  };
  const Case cases[] = {
      {ENOENT, IoErrorKind::not_found},         {ENOTDIR, IoErrorKind::not_found},
      {EACCES, IoErrorKind::permission_denied}, {EPERM, IoErrorKind::permission_denied},
      {EINVAL, IoErrorKind::invalid_data},      {EIO, IoErrorKind::other},
  };
  for (const Case& c : cases) {
    IoError e = IoError::from_errno(c.err, "/some/path");
    EXPECT_EQ(e.kind(), c.kind) << e.message();
    EXPECT_TRUE(e.message().starts_with("/some/path: ")) << e.message();
    EXPECT_FALSE(e.is_cancelled()) << e.message();
  }
  EXPECT_FALSE(IoError::from_errno(ENOENT).message().starts_with(":"));
}

}  // namespace
}  // namespace nv
