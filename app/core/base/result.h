#pragma once
// Errors as values. Every fallible operation of the core returns Result<T>:
// either the value or an IoError with a named kind and a message. "Absent" is
// never an error: it is std::optional or an empty list.

#include <expected>
#include <string>
#include <utility>

namespace nv {

enum class IoErrorKind : unsigned char {
  not_found,
  permission_denied,
  invalid_data,
  unexpected_eof,
  interrupted,
  other,
};

// Fixed message texts that callers compare against or show.
inline constexpr const char* kBadIndexCache = "bad index cache";
inline constexpr const char* kCancelled = "cancelled";
inline constexpr const char* kFillWholeBuffer = "failed to fill whole buffer";
inline constexpr const char* kWriteWholeBuffer = "failed to write whole buffer";

class IoError {
 public:
  IoError() = default;
  IoError(IoErrorKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  static IoError not_found(std::string m) { return {IoErrorKind::not_found, std::move(m)}; }
  static IoError permission_denied(std::string m) { return {IoErrorKind::permission_denied, std::move(m)}; }
  static IoError invalid_data(std::string m) { return {IoErrorKind::invalid_data, std::move(m)}; }
  static IoError other(std::string m) { return {IoErrorKind::other, std::move(m)}; }
  // The index file is damaged or of an unknown form.
  static IoError bad_index_cache() { return invalid_data(kBadIndexCache); }
  // A stop flag was raised while the operation ran.
  static IoError cancelled() { return {IoErrorKind::interrupted, kCancelled}; }
  // A read ended before the bytes it needed.
  static IoError unexpected_eof() { return {IoErrorKind::unexpected_eof, kFillWholeBuffer}; }
  // A write could not put all of its bytes.
  static IoError write_zero() { return {IoErrorKind::other, kWriteWholeBuffer}; }
  // From an errno value of a failed system call; `context` (a path, say) is put first.
  static IoError from_errno(int err, const std::string& context = {});

  IoErrorKind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  bool is_cancelled() const { return kind_ == IoErrorKind::interrupted && message_ == kCancelled; }
  bool is_bad_index_cache() const { return kind_ == IoErrorKind::invalid_data && message_ == kBadIndexCache; }

  bool operator==(const IoError&) const = default;

 private:
  IoErrorKind kind_ = IoErrorKind::other;
  std::string message_;
};

template <class T>
using Result = std::expected<T, IoError>;

// Shorthand for returning an error: `return fail(IoError::cancelled());`
inline std::unexpected<IoError> fail(IoError e) { return std::unexpected<IoError>(std::move(e)); }

}  // namespace nv
