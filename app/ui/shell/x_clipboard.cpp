/*
 * Serves the CLIPBOARD selection from a private X connection and thread, and connects ImGui's copy
 * and paste to it. A caller's set_text() stores the text under the mutex and wakes the thread
 * through an eventfd; the thread then takes the selection and answers paste requests, sending long
 * texts in pieces as the requestor deletes each one. What the thread alone uses needs no lock,
 * while the pending and owned texts are shared with callers. Texts are immutable and
 * reference-counted, so a running paste keeps its own text when a newer one is set.
 */
#include "ui/shell/x_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include "core/base/unicode.h"

namespace nv {
namespace {

// Pieces of at most 1 MiB: few round trips for a large paste, little memory in
// the X server per piece.
constexpr std::size_t kLargestChunk = std::size_t{1} << 20;
// X errors written out in full; later ones are only counted.
constexpr std::uint64_t kErrorsWrittenOut = 100;

std::atomic<std::uint64_t> g_x_errors{0};
// Not owned: it must be set back to nullptr before that XClipboard is destroyed, because the ImGui
// functions below call through it.
std::atomic<XClipboard*> g_window_clipboard{nullptr};

int log_x_error(Display* display, XErrorEvent* error) {
  const std::uint64_t n = ++g_x_errors;
  // Errors 1 to 100 are written, the 100th with the closing remark; from 101 on only the counter
  // moves.
  if (n > kErrorsWrittenOut) return 0;
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "X error (the program goes on): %s, request %d.%d, resource 0x%lx%s\n", text,
               static_cast<int>(error->request_code), static_cast<int>(error->minor_code), error->resourceid,
               n == kErrorsWrittenOut ? "; further X errors are not written out" : "");
  return 0;
}

void window_set_clipboard(void* user_data, const char* text) {
  if (XClipboard* clipboard = g_window_clipboard.load()) {
    clipboard->set_text(text != nullptr ? text : "");
  } else {
    glfwSetClipboardString(static_cast<GLFWwindow*>(user_data), text);
  }
}

// A text this process owns is returned directly, without asking the X server; GLFW is asked only
// when there is no owner or it holds no text.
const char* window_get_clipboard(void* user_data) {
  // ImGui copies the text before it asks again; keep the last answer alive
  // until then (GUI thread only).
  static std::shared_ptr<const std::string> held;
  if (XClipboard* clipboard = g_window_clipboard.load()) {
    held = clipboard->owned_text();
    if (held) return held->c_str();
  }
  held.reset();
  return glfwGetClipboardString(static_cast<GLFWwindow*>(user_data));
}

}  // namespace

// ASCII bytes are copied directly and all else is decoded, with decode_utf8 moving pos forward.
// For example "é€", the bytes C3 A9 E2 82 AC, becomes E9 and "?". U+FFFD lies above 0xFF, so
// ill-formed input also ends as "?".
std::string latin1_of_utf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[pos]);
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
      ++pos;
      continue;
    }
    const char32_t cp = decode_utf8(utf8, pos);  // U+FFFD for ill-formed bytes
    out.push_back(cp <= 0xFF ? static_cast<char>(cp) : '?');
  }
  return out;
}

void prepare_xlib_threads() { XInitThreads(); }

void install_x_error_log() { XSetErrorHandler(log_x_error); }

std::uint64_t x_errors_logged() { return g_x_errors.load(); }

void set_window_clipboard(XClipboard* clipboard) { g_window_clipboard.store(clipboard); }

// Replaces only the two functions; the user data stays as the backend set it, and both functions
// cast it to GLFWwindow* for the GLFW fallback.
void route_clipboard(ImGuiIO& io) {
  io.SetClipboardTextFn = window_set_clipboard;
  io.GetClipboardTextFn = window_get_clipboard;
}

// ---- The owner ---------------------------------------------------------------

struct XClipboard::Impl {
  using Clock = std::chrono::steady_clock;
  using Text = std::shared_ptr<const std::string>;

  // One paste in pieces: the requestor deletes the property, the next piece
  // goes in, and an empty piece ends it.
  struct Transfer {
    Window requestor = None;
    Atom property = None;
    Atom type = None;
    // Shares ownership of the text, so set_text() or a lost selection in mid-paste leaves the
    // remaining pieces intact.
    Text data;
    std::size_t offset = 0;
    Clock::time_point last_step;
  };

  Display* display = nullptr;
  Window window = None;
  int wake_fd = -1;
  std::size_t chunk = 0;
  Atom clipboard = None, targets = None, utf8_string = None, text_target = None, incr = None;

  // Shared with the callers.
  mutable std::mutex mutex;
  Text pending;  // set_text() not yet taken by the thread
  bool has_pending = false;
  // Set by set_text() itself, before the thread has taken the selection, so a paste straight after
  // a copy sees the new text.
  Text owned;  // what owned_text() answers
  bool stopping = false;

  // The thread's own.
  Text current;         // the text pastes get; nullptr once the selection is lost
  Text current_latin1;  // its STRING form, made on the first STRING request
  std::vector<Transfer> transfers;
  std::thread thread;

  // Needs the thread finished or never started, since it uses the same display and eventfd. The
  // checks let open() drop a half-built Impl at any stage.
  ~Impl() {
    if (window != None) XDestroyWindow(display, window);
    if (display != nullptr) XCloseDisplay(display);
    if (wake_fd >= 0) close(wake_fd);
  }

  // The eventfd adds up writes, so several wakes before one read merge into one. The write can
  // fail for a full counter, but then the descriptor is readable already and the thread wakes
  // anyway.
  void wake() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_fd, &one, sizeof one);
  }

  void run() {
    const int x_fd = ConnectionNumber(display);
    for (;;) {
      if (!take_commands()) break;
      // Drain Xlib's own queue before sleeping: events already read from the socket no longer make
      // it readable, so poll() would not report them.
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        handle(event);
      }
      drop_idle_transfers();
      // Requests sit in Xlib's output buffer; without the flush, replies could stay there while
      // the thread sleeps.
      XFlush(display);
      pollfd fds[2] = {{x_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
      // With transfers open, wake each second so that idle ones are noticed without any event;
      // otherwise sleep until X or a caller has something.
      const int timeout_ms = transfers.empty() ? -1 : 1000;
      if (poll(fds, 2, timeout_ms) < 0 && errno != EINTR) break;
      if ((fds[1].revents & POLLIN) != 0) {
        // One read resets the counter, otherwise poll() would return at once forever. Commands are
        // taken after this read, so a text set in between is not missed.
        std::uint64_t count = 0;
        [[maybe_unused]] ssize_t n = read(wake_fd, &count, sizeof count);
      }
      if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) break;  // the server is gone
    }
  }

  // Takes a new text from set_text(); false when the owner stops.
  bool take_commands() {
    Text text;
    {
      std::lock_guard lock(mutex);
      if (stopping) return false;
      if (!has_pending) return true;
      text = std::move(pending);
      has_pending = false;
    }
    current = std::move(text);
    current_latin1.reset();
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    // Setting the owner returns no result, so ask the server who holds the selection now.
    if (XGetSelectionOwner(display, clipboard) != window) lost_selection();
    return true;
  }

  void lost_selection() {
    current.reset();
    current_latin1.reset();
    std::lock_guard lock(mutex);
    // A text set since then takes the selection back on the next turn.
    owned = has_pending ? pending : nullptr;
  }

  void handle(const XEvent& event) {
    switch (event.type) {
      case SelectionClear:
        if (event.xselectionclear.window == window && event.xselectionclear.selection == clipboard) lost_selection();
        break;
      case SelectionRequest:
        answer(event.xselectionrequest);
        break;
      case PropertyNotify:
        if (event.xproperty.state == PropertyDelete) next_piece(event.xproperty.window, event.xproperty.atom);
        break;
      case DestroyNotify:
        // Arrives because send() selects StructureNotifyMask on the requestor's window.
        std::erase_if(transfers, [&](const Transfer& t) { return t.requestor == event.xdestroywindow.window; });
        break;
      default:
        break;
    }
  }

  // Fills the property first and sends the notification last, since the requestor reads the
  // property once notified. Every request gets a reply; an unsupported target, or no current text,
  // leaves the property None, which means refused.
  void answer(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;  // refused unless set below
    // A requestor of the old protocol names no property: the target serves.
    const Atom property = request.property != None ? request.property : request.target;
    if (request.selection == clipboard && request.owner == window && current) {
      if (request.target == targets) {
        // Format 32 data is passed to Xlib as an array of longs, even where long has 64 bits; Atom
        // has that width.
        const Atom list[] = {targets, utf8_string, text_target, XA_STRING};
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list), 4);
        reply.property = property;
      } else if (request.target == utf8_string || request.target == text_target) {
        send(request.requestor, property, utf8_string, current);
        reply.property = property;
      } else if (request.target == XA_STRING) {
        if (!current_latin1) current_latin1 = std::make_shared<const std::string>(latin1_of_utf8(*current));
        send(request.requestor, property, XA_STRING, current_latin1);
        reply.property = property;
      }
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  }

  // Puts `data` into the requestor's property whole, or starts a transfer in
  // pieces when it is longer than one chunk.
  void send(Window requestor, Atom property, Atom type, const Text& data) {
    if (data->size() <= chunk) {
      XChangeProperty(display, requestor, property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(data->data()), static_cast<int>(data->size()));
      return;
    }
    // A new request for the same window and property replaces the unfinished transfer, so
    // next_piece() finds at most one match.
    std::erase_if(transfers, [&](const Transfer& t) { return t.requestor == requestor && t.property == property; });
    // Select the events before writing the INCR property: the requestor's deletion of it asks for
    // the first piece and would otherwise go unseen.
    XSelectInput(display, requestor, PropertyChangeMask | StructureNotifyMask);
    // The announced size is capped to fit a signed 32-bit value; the transfer itself still sends
    // the whole text.
    const long size = static_cast<long>(std::min<std::size_t>(data->size(), 0x7fffffff));
    XChangeProperty(display, requestor, property, incr, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    transfers.push_back({requestor, property, type, data, 0, Clock::now()});
  }

  // Runs on each property deletion. With a 1 MiB chunk, a 2.5 MiB text goes out as 1, 1, 0.5 and
  // then 0 MiB; the empty piece is sent even when the length is an exact multiple of the chunk.
  void next_piece(Window requestor, Atom property) {
    auto it = std::find_if(transfers.begin(), transfers.end(),
                           [&](const Transfer& t) { return t.requestor == requestor && t.property == property; });
    if (it == transfers.end()) return;
    const std::size_t n = std::min(chunk, it->data->size() - it->offset);
    XChangeProperty(display, requestor, property, it->type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(it->data->data() + it->offset), static_cast<int>(n));
    it->offset += n;
    it->last_step = Clock::now();
    if (n == 0) {  // the empty piece ends the transfer
      transfers.erase(it);
      const bool more =
          std::any_of(transfers.begin(), transfers.end(), [&](const Transfer& t) { return t.requestor == requestor; });
      // Event selection is per window, so it stays while another transfer to the same requestor
      // still needs it.
      if (!more) XSelectInput(display, requestor, NoEventMask);
    }
  }

  void drop_idle_transfers() {
    const Clock::time_point now = Clock::now();
    std::erase_if(transfers, [&](const Transfer& t) { return now - t.last_step > kTransferIdleLimit; });
  }
};

XClipboard::XClipboard(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<XClipboard> XClipboard::open(const char* display_name) {
  auto impl = std::make_unique<Impl>();
  impl->display = XOpenDisplay(display_name);
  if (impl->display == nullptr) return nullptr;
  Display* d = impl->display;
  impl->window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);  // never mapped
  impl->clipboard = XInternAtom(d, "CLIPBOARD", False);
  impl->targets = XInternAtom(d, "TARGETS", False);
  impl->utf8_string = XInternAtom(d, "UTF8_STRING", False);
  impl->text_target = XInternAtom(d, "TEXT", False);
  impl->incr = XInternAtom(d, "INCR", False);
  // Sizes in 4-byte units; with BIG-REQUESTS the extended size applies.
  const long units = XExtendedMaxRequestSize(d) > 0 ? XExtendedMaxRequestSize(d) : XMaxRequestSize(d);
  // Half the largest request leaves ample room for the request header. For example 65535 units
  // give 262140 bytes and a chunk of 131070; large limits are capped at 1 MiB.
  impl->chunk = std::min(kLargestChunk, static_cast<std::size_t>(units) * 4 / 2);
  impl->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (impl->wake_fd < 0) return nullptr;
  XFlush(d);
  // The thread keeps a plain pointer to Impl, which stays valid because moving the unique_ptr does
  // not move the object.
  Impl* raw = impl.get();
  try {
    impl->thread = std::thread([raw] { raw->run(); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return std::unique_ptr<XClipboard>(new XClipboard(std::move(impl)));
}

// The join must come before impl_ is destroyed, as the thread uses its display, mutex and eventfd
// until run() returns.
XClipboard::~XClipboard() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake();
  impl_->thread.join();
}

// Only the newest text counts: a second call before the thread wakes overwrites the pending one,
// which is then never offered.
void XClipboard::set_text(std::string text) {
  auto shared = std::make_shared<const std::string>(std::move(text));
  {
    std::lock_guard lock(impl_->mutex);
    impl_->pending = shared;
    impl_->has_pending = true;
    impl_->owned = std::move(shared);
  }
  impl_->wake();
}

std::shared_ptr<const std::string> XClipboard::owned_text() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->owned;
}

// Needs no lock: the chunk is fixed before the thread starts and does not change afterwards.
std::size_t XClipboard::chunk_bytes() const { return impl_->chunk; }

}  // namespace nv
