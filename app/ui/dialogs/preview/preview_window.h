#pragma once
// The preview window ("File preview"): one local file shown in a native
// window of its own, without opening another program: a text wrapped and
// selectable, a picture at the size that fits, or a short message. The file
// is read on a loader thread (preview_load.h), so the window opens at once
// with "Loading preview..." and fills in when the loader's one answer
// arrives; the window never waits for it.
//
// For a member of a compressed file (or a server file) the window shows a
// local copy, under the member's label and with its stored size and time;
// an error text that names the copy names the label instead.
//
// Ownership and threads: the application object holds at most one
// PreviewWindow (a new preview replaces it) and draws it every frame on the
// GUI thread. The loader thread shares only the one-slot channel with it;
// dropping the state leaves a running loader sending into nothing. The
// "Open file" and "Open with..." buttons start a short thread each that runs
// xdg-open on the file; a failure goes to the main window's notice.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/actions/preview_load.h"
#include "core/base/channel.h"
#include "ui/dialogs/preview/preview_text_view.h"
#include "ui/shell/native_window.h"
#include "ui/shell/run_loop.h"

namespace nv {

// The loader's one answer.
struct PreviewLoaded {
  std::optional<PreviewFileFacts> facts;
  PreviewContent content;
};
using PreviewChannel = Channel<PreviewLoaded>;

// Runs a body on a thread of its own; false when no thread could be started.
using PreviewThreadStarter = std::function<bool(std::function<void()>)>;

struct PreviewWindow {
  PreviewWindow() = default;
  PreviewWindow(PreviewWindow&&) = default;
  PreviewWindow& operator=(PreviewWindow&&) = default;

  // Declared before the texture, which must go first: it is deleted in the
  // window's GL context.
  std::unique_ptr<NativeWindow> window;
  std::optional<Texture> texture;  // the uploaded picture ("file-preview")
  std::shared_ptr<PreviewChannel> receiver;  // null once the answer was taken
  std::string path;          // the local file that is shown and that the buttons open
  std::string display_name;  // the first line: the path, or a member's label
  std::string header;        // "{count} bytes  |  Modified: {date}", or empty
  PreviewContent content;
  PreviewTextView text_view;  // the laid-out text and its selection
  // Asks the window for a frame (any thread): after the loader's answer, and
  // after the text was laid out at a new width, so that the scrolling area
  // settles on the text's new size instead of waiting for the next input.
  std::function<void()> repaint;
  // Where a failure of "Open file" or "Open with..." is told (any thread):
  // the main window's notice. None: it is dropped.
  std::function<void(std::string)> report;
  bool open = true;           // cleared by the window's close button
};

// Hands `path` to the desktop's default program on a thread of its own, as
// both buttons do; its message when that fails (no program, an error exit,
// no thread) goes to `report`. Success reports nothing.
void open_previewed_file(const std::string& path, const std::function<void(std::string)>& report);

// Where a picture of `width` × `height` pixels is drawn in an area of
// `area_width` × `area_height`: at its own size, reduced to the area when
// larger (aspect ratio kept), never enlarged; a picture smaller than the area
// is centred in it. Offsets from the area's top left corner.
struct PicturePlacement {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PicturePlacement&) const = default;
};
PicturePlacement place_picture(float width, float height, float area_width, float area_height);

// "{count} bytes  |  Modified: {date}" (translated); {date} empty for a
// missing time.
std::string preview_header_text(const PreviewFileFacts& facts);

// What the loader thread does: load_preview() of `path`, the item's own size
// and time instead of the file's when given, and every mention of `path` in
// a message replaced by `display_name`.
PreviewLoaded load_preview_as(const std::string& path, const std::string& display_name,
                              const std::optional<PreviewFileFacts>& item_facts);

// A new preview: the state showing "Loading preview..." and a loader thread
// started with `start` that answers once and asks for a frame. When no
// thread can be started the state shows why at once.
PreviewWindow open_preview(std::string path, std::string display_name, std::optional<PreviewFileFacts> item_facts,
                           std::function<void()> repaint, const PreviewThreadStarter& start);

// Takes the loader's answer when it has arrived (never waits): the header and
// the content are replaced. True when an answer was taken.
bool take_preview_answer(PreviewWindow& preview);

// Draws the window for one frame, opening its native window the first time;
// its close button clears `open`. A window that cannot be opened clears
// `open` too and gives the window system's reason.
std::optional<std::string> show_preview_window(PreviewWindow& preview);

}  // namespace nv
