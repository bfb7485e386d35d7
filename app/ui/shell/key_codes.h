#pragma once
// The keys the window reads by name, as the native key numbers that the
// toolkit's input and the kit's per-frame key layer (kit/input/frame_input.h)
// carry: GLFW's key codes, since the window runs on GLFW. Dear ImGui 1.86 maps
// only a few named keys (io.KeyMap) and none of F, H, P or F5, so the window
// names them here instead; window_surface.cpp checks every number against
// GLFW's own header.
//
// Thread safety: constants.

namespace nv::keys {

inline constexpr int kA = 65;
inline constexpr int kC = 67;
inline constexpr int kF = 70;
inline constexpr int kH = 72;
inline constexpr int kP = 80;
inline constexpr int kEscape = 256;
inline constexpr int kEnter = 257;
inline constexpr int kRight = 262;
inline constexpr int kLeft = 263;
inline constexpr int kDown = 264;
inline constexpr int kUp = 265;
inline constexpr int kPageUp = 266;
inline constexpr int kPageDown = 267;
inline constexpr int kHome = 268;
inline constexpr int kEnd = 269;
inline constexpr int kF5 = 294;
inline constexpr int kKeypadEnter = 335;

}  // namespace nv::keys
