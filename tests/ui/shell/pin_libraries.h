#pragma once
// Keeps every shared library loaded so far in memory for the rest of the
// process. The OpenGL driver is unloaded when the window system shuts down, and
// LeakSanitizer could then no longer name the library behind its leaks (which
// tests/lsan.supp suppresses by library name).

#include <dlfcn.h>
#include <link.h>

namespace nv::test {

inline void pin_loaded_libraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) -> int {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
          dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}

}  // namespace nv::test
