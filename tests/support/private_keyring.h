#pragma once
// gnome-keyring's secret service, unlocked, on a private D-Bus session bus in
// a folder of its own. Constructing it points this process's
// DBUS_SESSION_BUS_ADDRESS at the bus (the credential store's client keeps
// its first connection for the life of the process: use it in a test that
// runs in a process of its own, as ctest runs each test).

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/remote/test_process.h"
#include "support/private_bus.h"
#include "support/temp_dir.h"

namespace nv::testing {

class PrivateKeyring {
 public:
  PrivateKeyring() {
    if (::access("/usr/bin/dbus-daemon", X_OK) != 0 || ::access("/usr/bin/gnome-keyring-daemon", X_OK) != 0) {
      unavailable_ = "dbus-daemon or gnome-keyring-daemon is not installed (scripts/setup.sh installs them)";
      return;
    }
    if (!bus_.unavailable().empty()) {
      unavailable_ = bus_.unavailable();
      return;
    }
    const std::string d = dir_.path();
    const std::string& address = bus_.address();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    ::mkdir((d + "/run").c_str(), 0700);
    write_text_file(d + "/unlock", "keyring password", 0600);
    keyring_ = ChildProcess({"/usr/bin/gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                            d + "/keyring.log",
                            {{"DBUS_SESSION_BUS_ADDRESS", address},
                             {"HOME", d},
                             {"XDG_DATA_HOME", d + "/data"},
                             {"XDG_RUNTIME_DIR", d + "/run"}},
                            d + "/unlock");
  }
  ~PrivateKeyring() { keyring_.stop(); }
  PrivateKeyring(const PrivateKeyring&) = delete;
  PrivateKeyring& operator=(const PrivateKeyring&) = delete;

  // Empty when the keyring runs; otherwise why it does not.
  const std::string& unavailable() const { return unavailable_; }
  std::string log() const { return read_text_file(dir_ / "keyring.log"); }
  std::string folder() const { return dir_.path(); }

 private:
  TempDir dir_{"nvfind-keyring"};
  std::string unavailable_;
  PrivateBus bus_;
  ChildProcess keyring_;
};

}  // namespace nv::testing
