#pragma once
// The program's names and version texts, as printed by `nvfind --version` and
// `nvfind --machine-version` and shown in the About window.

namespace nv {

inline constexpr const char* kDisplayName = "Nelvo Find";
inline constexpr const char* kVersionText = "1.0.0 r5";
inline constexpr const char* kMachineVersion = "1.0.5";
inline constexpr const char* kAppId = "com.nelvo.nvfind";

}  // namespace nv
