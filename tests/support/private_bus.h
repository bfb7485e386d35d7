#pragma once
// A D-Bus session bus of the test's own, in a temporary folder, that starts
// no service on demand: with the session's usual service folders, a call
// made before the test's own service owns its name would have the bus start
// the user's service instead (a locked keyring, the desktop's real portal).

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/remote/test_process.h"
#include "support/temp_dir.h"

namespace nv::testing {

class PrivateBus {
 public:
  PrivateBus() {
    if (::access("/usr/bin/dbus-daemon", X_OK) != 0) {
      unavailable_ = "dbus-daemon is not installed (scripts/setup.sh installs it)";
      return;
    }
    const std::string d = dir_.path();
    write_text_file(d + "/bus.conf",
                    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                    "<busconfig><type>session</type><listen>unix:tmpdir=" + d + "</listen>"
                    "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                    "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n",
                    0600);
    bus_ = ChildProcess({"/usr/bin/dbus-daemon", "--config-file=" + d + "/bus.conf", "--nofork", "--print-address=1"},
                        d + "/bus.log");
    for (int i = 0; i < 200 && address_.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      const std::string log = read_text_file(d + "/bus.log");
      const size_t at = log.find("unix:");
      if (at != std::string::npos && log.find('\n', at) != std::string::npos)
        address_ = log.substr(at, log.find('\n', at) - at);
    }
    if (address_.empty()) unavailable_ = "dbus-daemon did not start: " + read_text_file(d + "/bus.log");
  }
  ~PrivateBus() { bus_.stop(); }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // Empty when the bus runs; otherwise why it does not.
  const std::string& unavailable() const { return unavailable_; }
  const std::string& address() const { return address_; }
  // A folder of the bus's own, for the services the test starts beside it.
  std::string folder() const { return dir_.path(); }

 private:
  TempDir dir_{"nvfind-bus"};
  std::string unavailable_;
  std::string address_;
  ChildProcess bus_;
};

}  // namespace nv::testing
