#pragma once
// Errors as values. Every fallible operation of the core returns Result<T>:
// either the value or an IoError with a named kind and a message. "Absent" is
// never an error: it is std::optional or an empty list.
//
// Callers decide by the kind (`is_cancelled()`, `is_bad_index()`), never by
// the message: messages are for people, and a server or the system may well
// produce the text "cancelled" for something else.

#include <expected>
#include <string>
#include <utility>

namespace nv {

enum class IoErrorKind : unsigned char {
  not_found,
  permission_denied,
  invalid_data,
  unexpected_eof,
  interrupted,  // EINTR from the system, not a raised stop flag
  cancelled,    // a stop flag was raised while the operation ran
  bad_index,    // index.bin is damaged or of an unknown form
  other,
};

// Fixed message texts, shown as they are (and written in saved outcomes).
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
  // The index file is damaged or of an unknown form: "bad index cache".
  static IoError bad_index() { return {IoErrorKind::bad_index, kBadIndexCache}; }
  // A stop flag was raised while the operation ran: "cancelled".
  static IoError cancelled() { return {IoErrorKind::cancelled, kCancelled}; }
  // A read ended before the bytes it needed.
  static IoError unexpected_eof() { return {IoErrorKind::unexpected_eof, kFillWholeBuffer}; }
  // A write could not put all of its bytes.
  static IoError write_zero() { return {IoErrorKind::other, kWriteWholeBuffer}; }
  // From an errno value of a failed system call; `context` (a path, say) is put first.
  static IoError from_errno(int err, const std::string& context = {});

  IoErrorKind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  bool is_cancelled() const { return kind_ == IoErrorKind::cancelled; }
  bool is_bad_index() const { return kind_ == IoErrorKind::bad_index; }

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
