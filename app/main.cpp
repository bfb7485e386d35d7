// Process entry. Answers the version queries; the window comes with the shell.
#include <cstdio>
#include <string_view>

#include "core/base/version.h"

int main(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--version" || a == "-V") {
      std::printf("%s %s\n", nv::kDisplayName, nv::kVersionText);
      return 0;
    }
    if (a == "--machine-version") {
      std::printf("%s\n", nv::kMachineVersion);
      return 0;
    }
  }
  std::printf("%s %s\n", nv::kDisplayName, nv::kVersionText);
  return 0;
}
