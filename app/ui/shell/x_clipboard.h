#pragma once
// The program's own owner of the X clipboard (the CLIPBOARD selection), and X
// errors that are logged instead of ending the process.
//
// GLFW 3.3 hands a selection over in one window property, and a paste larger
// than the X server's largest request (about 16 MiB) fails with "BadLength",
// which Xlib's default error handler answers by ending the process. This owner
// answers paste requests itself, on a connection and a thread of its own:
// TARGETS, UTF8_STRING and TEXT (the text's bytes as they are), STRING (the
// text as Latin-1, other characters as "?"). A text longer than one chunk goes
// out piece by piece (the INCR transfer of the selection protocol), so a paste
// of any size arrives whole; several pastes may run at once.
//
// Contract: set_text() takes the selection and returns at once; pastes are
// answered with that text until another program takes the selection (its text
// then comes from there) or set_text() is called again. A transfer whose
// requestor neither reads nor goes away for kTransferIdleLimit is dropped; a
// requestor window that is destroyed ends its transfers at once.
//
// Threads: one thread of the owner does all X work on its own connection; the
// public functions may be called from any thread. The destructor stops that
// thread and closes the connection: transfers still running end unfinished.
//
// Process-wide: X error handlers are process-wide in Xlib, so
// install_x_error_log() sets one for every connection (GLFW's included); the
// window's run loop installs it again each frame, since GLFW 3.3 puts Xlib's
// default back after each call that catches errors itself. The ImGui contexts
// reach the owner through set_window_clipboard(), which the run loop calls
// with its owner at the start and with nullptr before it closes it (tests that
// open windows leave it so).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct ImGuiIO;

namespace nv {

class XClipboard {
 public:
  static constexpr std::chrono::seconds kTransferIdleLimit{30};

  // Connects to `display_name` (nullptr: $DISPLAY) and starts the owner's
  // thread; nullptr when there is no display or no thread.
  static std::unique_ptr<XClipboard> open(const char* display_name = nullptr);
  ~XClipboard();
  XClipboard(const XClipboard&) = delete;
  XClipboard& operator=(const XClipboard&) = delete;

  // Makes `text` the clipboard's text.
  void set_text(std::string text);
  // The text while this owner holds the selection (from set_text() on, until
  // another program takes it); nullptr otherwise.
  std::shared_ptr<const std::string> owned_text() const;
  // The largest piece one property carries; longer texts go out in pieces.
  std::size_t chunk_bytes() const;

 private:
  struct Impl;
  explicit XClipboard(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The text as Latin-1 (the STRING target): code points up to U+00FF become one
// byte, others and ill-formed bytes "?".
std::string latin1_of_utf8(std::string_view utf8);

// Makes Xlib safe for the owner's thread beside GLFW's (Xlib 1.8 does so by
// itself). Call before glfwInit().
void prepare_xlib_threads();

// Sets Xlib's error handler to one that writes the error to standard error and
// lets the program go on. Cheap; safe to call often.
void install_x_error_log();
// The X errors logged so far (for tests).
std::uint64_t x_errors_logged();

// The owner the windows' ImGui contexts copy to and paste from; nullptr leaves
// the clipboard to GLFW.
void set_window_clipboard(XClipboard* clipboard);
// Points an ImGui context's clipboard functions at the window clipboard (GLFW's
// own when there is none). Call after the GLFW backend's initialisation.
void route_clipboard(ImGuiIO& io);

}  // namespace nv
