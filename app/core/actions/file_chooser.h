#pragma once
// The desktop's file chooser: save a file, choose a folder, choose a file.
//
// One request asks once. `ask` returns at once with a `ChooserRequest`, whose
// answer arrives later in its one-answer slot; `on_answer` runs right after
// the answer is stored (the window passes its repaint request: frames are only
// drawn on events). A bulk file operation's worker waits on the slot; a
// dialog polls it every frame and never blocks.
//
// The real chooser is the XDG desktop portal's FileChooser over the session
// bus. Its answers are taken as follows:
//   - response 0 with a file:// URI: `chosen`, with the percent-decoded bytes
//     of the path (any bytes, not only UTF-8);
//   - any other response (the GTK backend answers 2 on Escape, 1 when the
//     user dismissed it), or an answer that is not a local file: `cancelled`;
//   - no bus, no portal on it, or a portal without the FileChooser
//     interface: `unavailable`, with the translated "The desktop's file
//     chooser is not available" and the bus's reason. That is never reported
//     as a cancel: the user did not choose to stop.
//
// Closing: `close` ends a request that has not been answered yet (the
// portal's Request is closed, so its dialog goes away) and answers it
// `cancelled`. Dropping the last handle of a request closes it and waits for
// its thread, which ends within about a second even when the portal never
// answers. A window that closes therefore never waits on a chooser.
//
// Threads: `ask` and `close` may be called from any thread. Each portal
// request runs on a thread of its own with its own D-Bus connection and main
// context; nothing of it touches the caller's thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/base/one_answer.h"

namespace nv {

enum class ChooserKind : std::uint8_t { save_file, choose_folder, choose_file };

// One filter of the dialog: its shown name and glob patterns ("*.txt").
struct ChooserFilter {
  std::string name;
  std::vector<std::string> patterns;
  bool operator==(const ChooserFilter&) const = default;
};

struct ChooserQuestion {
  ChooserKind kind = ChooserKind::choose_folder;
  std::string title;                    // already translated
  std::vector<ChooserFilter> filters;   // empty: every file
  std::string proposed_name;            // save_file only
  std::string start_folder;             // empty: the chooser's own choice
  std::string parent_window;            // "x11:" and the window id in hexadecimal, or empty
};

enum class ChooserOutcome : std::uint8_t { chosen, cancelled, unavailable };

struct ChooserAnswer {
  ChooserOutcome outcome = ChooserOutcome::cancelled;
  std::string path;     // chosen: the local path's bytes
  std::string message;  // unavailable: the translated text, with the reason
  bool operator==(const ChooserAnswer&) const = default;
};

// The translated text of an unavailable chooser, with `reason` after it.
std::string chooser_unavailable_message(const std::string& reason);

// One question on its way. The answer lands in `answer` once.
class ChooserRequest {
 public:
  virtual ~ChooserRequest() = default;
  // Ends the request if it is still open; its answer is then `cancelled`.
  virtual void close() = 0;
  const SharedAnswer<ChooserAnswer>& answer() const { return answer_; }

 protected:
  SharedAnswer<ChooserAnswer> answer_ = make_shared_answer<ChooserAnswer>();
};

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // Returns at once; `on_answer` (may be empty) runs on some thread after
  // the answer was stored.
  virtual std::shared_ptr<ChooserRequest> ask(const ChooserQuestion& question, std::function<void()> on_answer) = 0;
};

// The chooser of the desktop portal on the session bus
// (DBUS_SESSION_BUS_ADDRESS, read at each request).
std::shared_ptr<FileChooser> portal_file_chooser();

// The path of a file:// URI, percent-decoded to bytes; nullopt for any other
// URI (another scheme, another host, a bad escape, or no absolute path).
std::optional<std::string> local_path_from_uri(std::string_view uri);

// The parent window text the portal takes for an X11 window id ("x11:1a00007").
std::string x11_parent_window(unsigned long window_id);

}  // namespace nv
