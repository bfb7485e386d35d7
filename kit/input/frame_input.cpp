#include "kit/input/frame_input.h"

#include <imgui.h>

#include <algorithm>
#include <map>

namespace nv::kit {

namespace {

bool need_ok(KeyFilter::Need need, bool held) {
  switch (need) {
    case KeyFilter::Need::any: return true;
    case KeyFilter::Need::held: return held;
    case KeyFilter::Need::not_held: return !held;
  }
  return true;
}

}  // namespace

bool KeyFilter::matches(const KeyMods& mods) const {
  return need_ok(command, mods.ctrl || mods.super) && need_ok(shift, mods.shift) && need_ok(alt, mods.alt);
}

void FrameInput::record_press(int key, KeyMods mods, bool repeat) {
  recording_ = true;
  recorded_.push_back({key, mods, repeat});
}

void FrameInput::begin_frame(std::vector<KeyPress> presses) {
  presses_ = std::move(presses);
  taken_.assign(presses_.size(), false);
  reserved_ = std::move(next_reserved_);
  next_reserved_.clear();
}

void FrameInput::begin_frame_from(const ImGuiIO& io) {
  if (recording_) {
    std::vector<KeyPress> presses;
    presses.swap(recorded_);
    begin_frame(std::move(presses));
    return;
  }
  const KeyMods mods{io.KeyCtrl, io.KeyShift, io.KeyAlt, io.KeySuper};
  std::vector<KeyPress> presses;
  for (int key = 0; key < IM_ARRAYSIZE(io.KeysDown); ++key) {
    if (!io.KeysDown[key]) continue;
    if (io.KeysDownDuration[key] == 0.0f) {
      presses.push_back({key, mods, false});
    } else if (ImGui::GetCurrentContext() != nullptr && ImGui::IsKeyPressed(key, /*repeat=*/true)) {
      presses.push_back({key, mods, true});
    }
  }
  begin_frame(std::move(presses));
}

bool FrameInput::available(std::size_t i, int key, KeyFilter filter, KeyOwner owner) const {
  const KeyPress& p = presses_[i];
  if (p.key != key || taken_[i] || !filter.matches(p.mods)) return false;
  for (const Reservation& r : reserved_)
    if (r.key == key && r.owner != owner && r.filter.matches(p.mods)) return false;
  return true;
}

bool FrameInput::pressed(int key, KeyFilter filter, KeyOwner owner) const {
  for (std::size_t i = 0; i < presses_.size(); ++i)
    if (available(i, key, filter, owner)) return true;
  return false;
}

bool FrameInput::take(int key, KeyFilter filter, KeyOwner owner) {
  bool any = false;
  for (std::size_t i = 0; i < presses_.size(); ++i) {
    if (!available(i, key, filter, owner)) continue;
    taken_[i] = true;
    any = true;
  }
  return any;
}

void FrameInput::reserve_next_frame(int key, KeyFilter filter, KeyOwner owner) {
  next_reserved_.push_back({key, filter, owner});
}

bool FrameInput::reserved(int key) const {
  return std::any_of(reserved_.begin(), reserved_.end(), [&](const Reservation& r) { return r.key == key; });
}

namespace {

// One layer per toolkit context; the program has a few (one per native
// window), all on the GUI thread.
std::map<ImGuiContext*, FrameInput>& layers() {
  static std::map<ImGuiContext*, FrameInput> all;
  return all;
}

}  // namespace

FrameInput& frame_input() {
  ImGuiContext* context = ImGui::GetCurrentContext();
  FrameInput& layer = layers()[context];
  if (context != nullptr && layer.frame() != ImGui::GetFrameCount()) {
    layer.begin_frame_from(ImGui::GetIO());
    layer.set_frame(ImGui::GetFrameCount());
  }
  return layer;
}

void forget_frame_input(ImGuiContext* context) { layers().erase(context); }

}  // namespace nv::kit
