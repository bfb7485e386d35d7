#pragma once
// File names that try to show in a false order through bidi controls.

#include <string>

namespace nv::testing {

inline const std::string kSpoofNames[] = {
    "invoice\u202Egpj.exe",               // RLO: would show "invoiceexe.jpg"
    "photo\u202Bgpj.exe\u202C",           // RLE ... PDF
    "report\u2067fdp.exe\u2069",          // RLI ... PDI
    "x\u2068gpj.exe\u2069.txt",            // FSI
    "\u202Dabc\u202E\u202Ddef",           // LRO, RLO
    "a\u2069b\u2066c",                    // stray isolates
};

}  // namespace nv::testing
