/*
 * Asks the desktop portal over D-Bus for a file or folder and delivers the answer. Each request
 * has a thread with its own main context and private bus connection; it listens for the response
 * signal before it makes the call, then runs a loop until a response, a failed call or close()
 * ends it. Owner and thread share a RequestState, whose mutex guards the closed flag and the loop
 * pointer and whose cancellable interrupts blocking calls. Destroying the request closes it and
 * joins the thread.
 */
#include "core/actions/file_chooser.h"

#include <gio/gio.h>
#include <unistd.h>

#include <atomic>
#include <fmt/format.h>
#include <mutex>
#include <optional>

#include "core/base/translate.h"

namespace nv {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kChooserInterface = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

// The method call only hands back the request's handle; a portal that does
// not answer it within this time is taken as absent. The user's own answer
// has no deadline.
constexpr int kCallTimeoutMs = 25'000;
// Closing a request on the way out waits no longer than this.
constexpr int kCloseTimeoutMs = 1'000;

// Numbers the requests of this process so that their tokens differ; atomic because each request
// takes its number on its own thread.
std::atomic<std::uint64_t> g_next_token{1};

// Gives 0 to 15, or -1 for anything that is not a hex digit; callers must test for -1 before
// combining digits.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Variant strings must be UTF-8: a title or name that is not is shown with
// replacement characters rather than making the call fail.
GVariant* utf8_string_variant(const std::string& text) {
  // The length is passed along, so an embedded NUL also counts as invalid and goes to the repair
  // below instead of cutting the text short.
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return g_variant_new_string(text.c_str());
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  // The variant holds its own copy of the text, so the repaired buffer can be freed at once.
  GVariant* v = g_variant_new_string(valid);
  g_free(valid);
  return v;
}

GVariant* filter_variant(const ChooserFilter& filter) {
  GVariantBuilder patterns;
  g_variant_builder_init(&patterns, G_VARIANT_TYPE("a(us)"));
  // The 0 marks the entry as a glob pattern, not a MIME type.
  for (const std::string& p : filter.patterns) g_variant_builder_add(&patterns, "(us)", 0u, p.c_str());
  // g_variant_new finishes the patterns builder and takes over the floating name variant, so
  // neither needs releasing here.
  return g_variant_new("(@sa(us))", utf8_string_variant(filter.name), &patterns);
}

GVariant* options_variant(const ChooserQuestion& q, const std::string& token) {
  GVariantBuilder opts;
  g_variant_builder_init(&opts, G_VARIANT_TYPE_VARDICT);
  // Must be the same token that run_request builds its expected path from, or the answer would
  // come on a path nobody listens to yet.
  g_variant_builder_add(&opts, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&opts, "{sv}", "modal", g_variant_new_boolean(TRUE));
  // Choosing a folder is no method of its own: it is OpenFile with this option set.
  if (q.kind == ChooserKind::choose_folder) g_variant_builder_add(&opts, "{sv}", "directory", g_variant_new_boolean(TRUE));
  if (!q.filters.empty()) {
    GVariantBuilder filters;
    g_variant_builder_init(&filters, G_VARIANT_TYPE("a(sa(us))"));
    for (const ChooserFilter& f : q.filters) g_variant_builder_add_value(&filters, filter_variant(f));
    g_variant_builder_add(&opts, "{sv}", "filters", g_variant_builder_end(&filters));
    // Built a second time because the first variant now belongs to the list. Being equal to the
    // first list entry, it preselects that one.
    g_variant_builder_add(&opts, "{sv}", "current_filter", filter_variant(q.filters.front()));
  }
  if (q.kind == ChooserKind::save_file && !q.proposed_name.empty())
    g_variant_builder_add(&opts, "{sv}", "current_name", utf8_string_variant(q.proposed_name));
  // A folder is bytes (NUL-terminated), so any name can be proposed.
  if (!q.start_folder.empty())
    g_variant_builder_add(&opts, "{sv}", "current_folder", g_variant_new_bytestring(q.start_folder.c_str()));
  return g_variant_builder_end(&opts);
}

// The bus prefixes remote errors with "GDBus.Error:name: "; the name says
// nothing to a user.
std::string error_text(const GError* e) {
  // An empty text makes chooser_unavailable_message leave the reason out.
  if (e == nullptr) return {};
  // Stripping changes the message in place, and the caller's error is const.
  GError* copy = g_error_copy(e);
  g_dbus_error_strip_remote_error(copy);
  std::string text = copy->message;
  g_error_free(copy);
  return text;
}

// What one request shares between its owner and its thread.
struct RequestState {
  std::mutex mu;
  bool closed = false;            // guarded by mu
  GMainLoop* loop = nullptr;      // guarded by mu; set while the loop may run
  // Interrupts the thread's blocking bus calls from outside; GCancellable may be cancelled from
  // any thread, so it needs no lock.
  GCancellable* cancellable = g_cancellable_new();
  SharedAnswer<ChooserAnswer> answer;
  std::function<void()> on_answer;

  // Thread-side values, touched by the request's thread only.
  GDBusConnection* connection = nullptr;
  // The object path listened on, and also the object that Close is sent to.
  std::string handle;
  guint subscription = 0;
  // True from the start of the portal call until on_call_done has run; while it is set, GLib holds
  // a raw pointer to this state.
  bool call_pending = false;
  // Set once the portal has sent its Response, after which there is no dialog left to close.
  bool responded = false;

  ~RequestState() { g_object_unref(cancellable); }

  // Runs on_answer only when give() accepts the answer. That happens on the request's thread, or
  // inside the constructor when no thread could start. The mutex is not held, so the callback may
  // call close(), but it must not drop the last reference to the request on that thread, as the
  // destructor would join the thread it runs on.
  void finish(ChooserAnswer a) {
    if (answer->give(std::move(a)) && on_answer) on_answer();
  }
  bool is_closed() {
    std::lock_guard lk(mu);
    return closed;
  }
  void quit_loop() {
    std::lock_guard lk(mu);
    if (loop != nullptr) g_main_loop_quit(loop);
  }
};

void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                 gpointer data) {
  auto* st = static_cast<RequestState*>(data);
  guint32 response = 2;
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &response, &results);
  ChooserAnswer answer;  // cancelled unless a local file came back
  // Any response code but 0 counts as cancelled, and so does a success without a usable local
  // path.
  if (response == 0 && results != nullptr) {
    const gchar** uris = nullptr;
    // "^a&s" allocates only the array; its strings still belong to results. Hence g_free for the
    // array alone, and results is released after the path has been taken. Only the first URI is
    // used.
    if (g_variant_lookup(results, "uris", "^a&s", &uris) && uris != nullptr && uris[0] != nullptr) {
      if (auto path = local_path_from_uri(uris[0])) {
        answer.outcome = ChooserOutcome::chosen;
        answer.path = std::move(*path);
      }
    }
    g_free(uris);
  }
  if (results != nullptr) g_variant_unref(results);
  st->responded = true;
  st->finish(std::move(answer));
  st->quit_loop();
}

void subscribe(RequestState* st, const std::string& path) {
  // At most one path is listened on; a new one replaces the old.
  if (st->subscription != 0) g_dbus_connection_signal_unsubscribe(st->connection, st->subscription);
  st->handle = path;
  // NO_MATCH_RULE means that GLib does not ask the bus for these signals, so add_match must have
  // succeeded for the same path. The callback is delivered in the main context that is the
  // thread's default at this moment, so this has to be called on the request's thread.
  st->subscription = g_dbus_connection_signal_subscribe(st->connection, nullptr, kRequestInterface, "Response",
                                                        path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NO_MATCH_RULE,
                                                        on_response, st, nullptr);
}

// The match rule is added by hand (and synchronously) so that no answer can
// arrive before the bus routes it to us.
bool add_match(RequestState* st, const std::string& path, GError** error) {
  const std::string rule = fmt::format("type='signal',interface='{}',member='Response',path='{}'", kRequestInterface, path);
  GVariant* r = g_dbus_connection_call_sync(st->connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "AddMatch", g_variant_new("(s)", rule.c_str()),
                                            nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, st->cancellable, error);
  if (r == nullptr) return false;
  g_variant_unref(r);
  return true;
}

void on_call_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto* st = static_cast<RequestState*>(data);
  // Cleared on every outcome, since run_request keeps iterating its context until it is false.
  st->call_pending = false;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply == nullptr) {
    // Cancellation comes from the owner's close() or the thread's own wind-down, so it is given as
    // a plain cancelled answer without a message.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      st->finish({});
    } else {
      st->finish({ChooserOutcome::unavailable, {}, chooser_unavailable_message(error_text(error))});
    }
    g_clear_error(&error);
    st->quit_loop();
    return;
  }
  const gchar* handle = nullptr;
  // "&o" borrows the handle from the reply, which must stay alive until the last use below. A good
  // reply ends nothing: the loop goes on until the Response signal.
  g_variant_get(reply, "(&o)", &handle);
  // Portals older than the handle token answer on a path of their own choice.
  if (handle != nullptr && st->handle != handle) {
    GError* match_error = nullptr;
    if (add_match(st, handle, &match_error)) subscribe(st, handle);
    g_clear_error(&match_error);
  }
  g_variant_unref(reply);
}

void close_portal_request(RequestState* st) {
  if (st->connection == nullptr || st->handle.empty()) return;
  // No cancellable is passed because the shared one is already cancelled by now and would stop
  // this call at once. Errors are ignored, as the request is ending anyway.
  GVariant* r = g_dbus_connection_call_sync(st->connection, kPortalName, st->handle.c_str(), kRequestInterface, "Close",
                                            nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCloseTimeoutMs, nullptr,
                                            nullptr);
  if (r != nullptr) g_variant_unref(r);
}

// The request's thread: its own main context and bus connection, so nothing
// of it reaches the window's thread and no other GLib user sees its signals.
void run_request(const std::shared_ptr<RequestState>& st, const ChooserQuestion& question) {
  GMainContext* context = g_main_context_new();
  // Has to come before the connection, the subscription and the call, so that their callbacks are
  // dispatched by this thread's loop.
  g_main_context_push_thread_default(context);
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, st->cancellable, &error);
  if (address != nullptr) {
    // As a message bus connection it gets a unique name from the bus, which the handle below is
    // built from.
    st->connection = g_dbus_connection_new_for_address_sync(
        address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, st->cancellable, &error);
    g_free(address);
  }
  if (st->connection != nullptr) {
    // The handle the portal will use: the unique name without its ':' and
    // with '.' as '_', then the token.
    std::string sender = g_dbus_connection_get_unique_name(st->connection);
    if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
    for (char& c : sender)
      if (c == '.') c = '_';
    const std::string token = fmt::format("nvfind{}_{}", static_cast<long>(::getpid()), g_next_token.fetch_add(1));
    // For the unique name ":1.42", process 900 and counter 3 this gives
    // "/org/freedesktop/portal/desktop/request/1_42/nvfind900_3".
    const std::string expected = fmt::format("{}/request/{}/{}", kPortalPath, sender, token);
    if (add_match(st.get(), expected, &error)) {
      subscribe(st.get(), expected);
      GMainLoop* loop = g_main_loop_new(context, FALSE);
      bool run = false;
      {
        // Testing closed and publishing the loop under one lock leaves no gap: close() either came
        // earlier and the dialog is never asked for, or it finds the loop to quit.
        std::lock_guard lk(st->mu);
        if (!st->closed) {
          st->loop = loop;
          run = true;
        }
      }
      if (run) {
        const char* method = question.kind == ChooserKind::save_file ? "SaveFile" : "OpenFile";
        GVariant* params = g_variant_new("(s@s@a{sv})", question.parent_window.c_str(),
                                         utf8_string_variant(question.title), options_variant(question, token));
        g_dbus_connection_call(st->connection, kPortalName, kPortalPath, kChooserInterface, method, params,
                               G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, st->cancellable,
                               on_call_done, st.get());
        // Setting this after the call is early enough, because on_call_done can run only when this
        // thread iterates its context.
        st->call_pending = true;
        // A quit that arrives just before the loop starts has no effect, but close() also cancels
        // the call, whose callback then quits the running loop.
        g_main_loop_run(loop);
        {
          // The pointer is cleared under the lock before the loop is released, so close() cannot
          // quit a loop that is gone.
          std::lock_guard lk(st->mu);
          st->loop = nullptr;
        }
        // The call's callback points at this state: let it run (cancelled)
        // before the state can go.
        g_cancellable_cancel(st->cancellable);
        while (st->call_pending) g_main_context_iteration(context, TRUE);
        // Closed before the user answered: the dialog goes away with the request.
        if (!st->responded) close_portal_request(st.get());
      }
      g_main_loop_unref(loop);
    }
    // The subscription holds a raw pointer to the state and must end before the state does.
    if (st->subscription != 0) g_dbus_connection_signal_unsubscribe(st->connection, st->subscription);
  }
  // Reached without an answer when the setup failed before the loop, or when close() ended the
  // wait for the user. The first is reported as unavailable with the bus error, the second as
  // cancelled.
  if (!st->answer->answered()) {
    if (st->is_closed() || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
      st->finish({});
    else
      st->finish({ChooserOutcome::unavailable, {}, chooser_unavailable_message(error_text(error))});
  }
  g_clear_error(&error);
  if (st->connection != nullptr) {
    g_dbus_connection_close_sync(st->connection, nullptr, nullptr);
    g_object_unref(st->connection);
    st->connection = nullptr;
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

class PortalRequest final : public ChooserRequest {
 public:
  PortalRequest(const ChooserQuestion& question, std::function<void()> on_answer)
      : state_(std::make_shared<RequestState>()) {
    // Both fields are filled in before the thread starts, because no lock guards them afterwards.
    state_->answer = answer_;
    state_->on_answer = std::move(on_answer);
    try {
      // The thread owns copies of the question and of the state pointer, so the caller's question
      // may go away.
      thread_ = std::thread([st = state_, question] { run_request(st, question); });
    } catch (const std::system_error& e) {
      // Here on_answer can run before ask() has returned the request to its caller.
      state_->finish({ChooserOutcome::unavailable, {}, chooser_unavailable_message(e.what())});
    }
  }
  ~PortalRequest() override {
    // Without the close, the join would wait until the user answers the dialog.
    close();
    if (thread_.joinable()) thread_.join();
  }
  void close() override {
    std::lock_guard lk(state_->mu);
    // Three signals for three moments: the flag for a thread that has no loop yet, the cancellable
    // for a blocking bus call, the quit for a running loop. Repeating them does no harm.
    state_->closed = true;
    g_cancellable_cancel(state_->cancellable);
    if (state_->loop != nullptr) g_main_loop_quit(state_->loop);
  }

 private:
  std::shared_ptr<RequestState> state_;
  std::thread thread_;
};

class PortalFileChooser final : public FileChooser {
 public:
  std::shared_ptr<ChooserRequest> ask(const ChooserQuestion& question, std::function<void()> on_answer) override {
    return std::make_shared<PortalRequest>(question, std::move(on_answer));
  }
};

}  // namespace

std::string chooser_unavailable_message(const std::string& reason) {
  if (reason.empty()) return translate_format("The desktop's file chooser is not available", {});
  return translate_format("The desktop's file chooser is not available: {e}", {{"e", reason}});
}

std::shared_ptr<FileChooser> portal_file_chooser() { return std::make_shared<PortalFileChooser>(); }

std::optional<std::string> local_path_from_uri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  // The length test keeps the comparison from reading past the end of the view, which need not be
  // NUL-terminated.
  if (uri.size() < kScheme.size() || g_ascii_strncasecmp(uri.data(), kScheme.data(), kScheme.size()) != 0)
    return std::nullopt;
  uri.remove_prefix(kScheme.size());
  const std::size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = uri.substr(0, slash);
  // Comparing only after the size is known to be 9 means that "localhost.example" does not pass by
  // its prefix.
  if (!host.empty() && !(host.size() == 9 && g_ascii_strncasecmp(host.data(), "localhost", 9) == 0))
    return std::nullopt;
  // The slash is kept, so the result is an absolute path.
  const std::string_view encoded = uri.substr(slash);
  std::string path;
  path.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    char c = encoded[i];
    if (c == '%') {
      // Both digits must be there: "/a%4" has size 4 with the percent at 2, and 4 >= 4 refuses it;
      // "/a%41" has size 5 and passes.
      if (i + 2 >= encoded.size()) return std::nullopt;
      const int hi = hex_value(encoded[i + 1]);
      const int lo = hex_value(encoded[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // "%41" becomes 4 * 16 + 1 = 65, the letter A; the loop's own step then moves past the
      // second digit.
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (c == '?' || c == '#') {
      // A query or fragment names no local file.
      return std::nullopt;
    }
    // Tested after decoding, so "%00" is refused as well; a NUL would cut the path short in any C
    // call.
    if (c == '\0') return std::nullopt;
    path.push_back(c);
  }
  return path;
}

// Lower-case hex without "0x": window 41943043 becomes "x11:2800003".
std::string x11_parent_window(unsigned long window_id) { return fmt::format("x11:{:x}", window_id); }

}  // namespace nv
