/*
 * Lets a test drive a file chooser client over real D-Bus and then inspect what it asked. The
 * constructor starts serve() on its thread and waits until the bus name is owned or startup has
 * failed. From then on GLib callbacks on that thread record calls and closes under mu_ and signal
 * cv_, while the test thread blocks in the wait methods. The destructor quits the loop and joins
 * the thread.
 */
#pragma once
// A stand-in for the desktop portal's file chooser on a private bus: it owns
// org.freedesktop.portal.Desktop, records what each OpenFile or SaveFile
// asked (title, parent window, proposed name, folder, filters) and answers as
// the test scripted it: a response code with a URI, or never. Closing a
// request through its Request object is recorded.
//
// It serves on a thread of its own with its own connection and main context.

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace nv::testing {

struct FakePortalCall {
  std::string method;  // "OpenFile" or "SaveFile"
  std::string parent_window;
  std::string title;
  std::string current_name;
  std::string current_folder;
  bool directory = false;
  // Each filter: its name and its glob patterns.
  std::vector<std::pair<std::string, std::vector<std::string>>> filters;
};

class FakePortal {
 public:
  // Answers every request with `response` and, for 0, `uri`; `never` leaves
  // every request unanswered until it is closed.
  struct Script {
    bool never = false;
    unsigned response = 0;
    std::string uri;
  };

  // The address is captured by value because the thread may outlive the caller's string. Startup
  // failure does not throw: after at most ten seconds the constructor returns, and the test must
  // ask ready().
  FakePortal(const std::string& bus_address, Script script) : script_(std::move(script)) {
    thread_ = std::thread([this, bus_address] { serve(bus_address); });
    std::unique_lock lk(mu_);
    cv_.wait_for(lk, std::chrono::seconds(10), [&] { return ready_ || failed_; });
  }
  ~FakePortal() {
    {
      std::lock_guard lk(mu_);
      if (loop_ != nullptr) g_main_loop_quit(loop_);
      stopping_ = true;
    }
    // Joined outside the lock, since serve() takes mu_ again on its way out.
    if (thread_.joinable()) thread_.join();
  }
  FakePortal(const FakePortal&) = delete;
  FakePortal& operator=(const FakePortal&) = delete;

  bool ready() const {
    std::lock_guard lk(mu_);
    return ready_;
  }
  // The first call, waiting for it at most `limit`.
  std::optional<FakePortalCall> wait_for_call(std::chrono::milliseconds limit) {
    std::unique_lock lk(mu_);
    cv_.wait_for(lk, limit, [&] { return !calls_.empty(); });
    if (calls_.empty()) return std::nullopt;
    // A copy, and the call stays in the list, so asking again gives the same first call.
    return calls_.front();
  }
  // How many requests were closed by their asker, waiting up to `limit` for one.
  int wait_for_close(std::chrono::milliseconds limit) {
    std::unique_lock lk(mu_);
    cv_.wait_for(lk, limit, [&] { return closes_ > 0; });
    return closes_;
  }

 private:
  static constexpr const char* kXml =
      "<node>"
      " <interface name='org.freedesktop.portal.FileChooser'>"
      "  <method name='OpenFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
      "   <arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
      "  <method name='SaveFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
      "   <arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
      " </interface>"
      "</node>";
  static constexpr const char* kRequestXml =
      "<node><interface name='org.freedesktop.portal.Request'><method name='Close'/></interface></node>";

  static void on_request_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                              GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakePortal*>(data);
    {
      // Counted before the reply goes out, so a client that has its reply can rely on the count
      // being up to date.
      std::lock_guard lk(self->mu_);
      ++self->closes_;
    }
    self->cv_.notify_all();
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  static void on_chooser_call(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
                              const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                              gpointer data) {
    auto* self = static_cast<FakePortal*>(data);
    const gchar* parent = nullptr;
    const gchar* title = nullptr;
    GVariant* options = nullptr;
    // The & strings point into parameters and are not freed; @ gives a reference to options that
    // must be released below.
    g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
    FakePortalCall call;
    call.method = method;
    call.parent_window = parent;
    call.title = title;
    const gchar* text = nullptr;
    // A lookup fails when the key is missing or has another type, and the field then keeps its
    // default.
    if (g_variant_lookup(options, "current_name", "&s", &text)) call.current_name = text;
    // The folder travels as a byte string, not as text, because a path need not be valid UTF-8.
    if (g_variant_lookup(options, "current_folder", "^&ay", &text)) call.current_folder = text;
    gboolean directory = FALSE;
    if (g_variant_lookup(options, "directory", "b", &directory)) call.directory = directory;
    GVariantIter* filters = nullptr;
    if (g_variant_lookup(options, "filters", "a(sa(us))", &filters)) {
      const gchar* name = nullptr;
      GVariantIter* patterns = nullptr;
      // The loop call frees the previous patterns iterator at each step and at the end, so leaving
      // early with break would leak one. The outer iterator is freed by hand.
      while (g_variant_iter_loop(filters, "(&sa(us))", &name, &patterns)) {
        std::pair<std::string, std::vector<std::string>> f{name, {}};
        // Unpacked because the format needs it, but not kept.
        guint32 kind = 0;
        const gchar* pattern = nullptr;
        while (g_variant_iter_loop(patterns, "(u&s)", &kind, &pattern)) f.second.push_back(pattern);
        call.filters.push_back(std::move(f));
      }
      g_variant_iter_free(filters);
    }
    std::string token = "t";
    if (g_variant_lookup(options, "handle_token", "&s", &text)) token = text;
    // Strings looked up in options die with it, so the token has been copied by now.
    g_variant_unref(options);

    std::string who = sender + 1;  // without ':'
    for (char& c : who)
      if (c == '.') c = '_';
    // Dots are not allowed in an object path, so sender ":1.42" with token "t" gives
    // ".../request/1_42/t". A client can work this path out itself and listen for the answer
    // before it calls.
    const std::string handle = "/org/freedesktop/portal/desktop/request/" + who + "/" + token;
    static const GDBusInterfaceVTable request_vtable = {on_request_call, nullptr, nullptr, {}};
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kRequestXml, nullptr);
    // Registered before the handle is sent back, so that a Close sent right after the reply finds
    // its object.
    g_dbus_connection_register_object(connection, handle.c_str(), info->interfaces[0], &request_vtable, self, nullptr,
                                      nullptr);
    // The registration holds its own reference to the interface description.
    g_dbus_node_info_unref(info);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", handle.c_str()));
    {
      std::lock_guard lk(self->mu_);
      // Recorded before the script is looked at, so wait_for_call() also sees requests that are
      // left unanswered.
      self->calls_.push_back(std::move(call));
    }
    self->cv_.notify_all();
    if (self->script_.never) return;
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    // Other codes carry an empty dictionary: response 2 is sent as (2, {}), response 0 as (0,
    // {'uris': [uri]}).
    if (self->script_.response == 0) {
      const gchar* uris[] = {self->script_.uri.c_str(), nullptr};
      g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris, 1));
    }
    // Sent to the asker alone, and after the method reply that names the handle.
    g_dbus_connection_emit_signal(connection, sender, handle.c_str(), "org.freedesktop.portal.Request", "Response",
                                  g_variant_new("(u@a{sv})", self->script_.response, g_variant_builder_end(&results)),
                                  nullptr);
  }

  void serve(const std::string& address) {
    GMainContext* context = g_main_context_new();
    // GDBus delivers an object's calls to the context that was the thread's default at
    // registration, so this must come before any object is registered.
    g_main_context_push_thread_default(context);
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    bool ok = connection != nullptr;
    if (ok) {
      static const GDBusInterfaceVTable vtable = {on_chooser_call, nullptr, nullptr, {}};
      GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
      // The object is in place before the name is requested, so whoever sees the name owned can
      // call it.
      g_dbus_connection_register_object(connection, "/org/freedesktop/portal/desktop", info->interfaces[0], &vtable,
                                        this, nullptr, nullptr);
      g_dbus_node_info_unref(info);
      GVariant* owned = g_dbus_connection_call_sync(
          connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
          G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      // Stays 0 when the call fails, which counts as not owning the name.
      guint32 reply = 0;
      if (owned != nullptr) {
        g_variant_get(owned, "(u)", &reply);
        g_variant_unref(owned);
      }
      ok = reply == 1;  // primary owner
    }
    bool run = false;
    {
      std::lock_guard lk(mu_);
      if (ok) ready_ = true; else failed_ = true;
      // If the destructor got the lock first, loop_ stays null and serve() goes straight to its
      // cleanup.
      if (ok && !stopping_) {
        loop_ = loop;
        run = true;
      }
    }
    cv_.notify_all();
    // Run without the lock, because the callbacks it dispatches take mu_.
    if (run) g_main_loop_run(loop);
    {
      std::lock_guard lk(mu_);
      // Cleared under the lock before the loop is released, so the destructor cannot quit a freed
      // loop.
      loop_ = nullptr;
    }
    g_main_loop_unref(loop);
    if (connection != nullptr) {
      g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  Script script_;
  // Guards the flags, loop_, calls_ and closes_. script_ needs no lock: it is set before the
  // thread starts and not changed later.
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool ready_ = false;
  bool failed_ = false;
  bool stopping_ = false;
  // Borrowed from serve(), which owns the loop.
  GMainLoop* loop_ = nullptr;
  std::vector<FakePortalCall> calls_;
  int closes_ = 0;
  std::thread thread_;
};

}  // namespace nv::testing
