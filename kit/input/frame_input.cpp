/*
 * Gives each frame one list of key presses and typed characters, which readers query and use up.
 * Input recorded by callbacks waits in its own buffers until start moves it into the current
 * frame; without any recording, the frame is built from the toolkit's io. The same start clears
 * the taken marks and turns the reservations made during the last frame into the active ones.
 * frame_input finds the layer of the current context and starts it once per toolkit frame, so it
 * has to run inside a frame before the layer is read.
 */
#include "kit/input/frame_input.h"

#include <imgui.h>

#include <string.h>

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

// Zeroes the characters of `text` (and the room behind them it ever used is
// zeroed already) and empties it, keeping its buffer.
void wipe_text(TypedText& text) {
  wipe_bytes(text.data(), text.size() * sizeof(char32_t));
  text.clear();
}

void wipe_text(std::u32string& text) {
  wipe_bytes(text.data(), text.size() * sizeof(char32_t));
  text.clear();
}

// Room for the typing of one frame before a buffer grows.
constexpr std::size_t kTypedRoom = 256;

}  // namespace

// The guard lets callers pass an empty buffer, whose pointer may be null. explicit_bzero is used
// because a plain memset on memory about to be freed may be dropped by the compiler.
void wipe_bytes(void* p, std::size_t n) {
  if (p != nullptr && n != 0) explicit_bzero(p, n);
}

void wipe_toolkit_typed(ImGuiIO& io) {
  ImVector<ImWchar>& queue = io.InputQueueCharacters;
  wipe_bytes(queue.Data, static_cast<std::size_t>(queue.Capacity) * sizeof(ImWchar));
  queue.resize(0);
  if (queue.Capacity < static_cast<int>(kTypedRoom)) queue.reserve(static_cast<int>(kTypedRoom));  // what it held is zero now
}

// A short string can keep its characters inside the object itself, where the allocator never sees
// them, so they are zeroed here as well.
FrameInput::~FrameInput() {
  wipe_text(typed_);
  wipe_text(recorded_typed_);
}

// Ctrl and Super count as one modifier: held needs either of them, not_held needs both up. With
// kWithoutCommand, Shift+A matches and Ctrl+Shift+A does not.
bool KeyFilter::matches(const KeyMods& mods) const {
  return need_ok(command, mods.ctrl || mods.super) && need_ok(shift, mods.shift) && need_ok(alt, mods.alt);
}

void FrameInput::record_press(int key, KeyMods mods, bool repeat) {
  recording_ = true;
  // The count of characters recorded so far fixes the order between the two lists: for "a",
  // Backspace, "b" the Backspace gets typed_before 1.
  recorded_.push_back({key, mods, repeat, recorded_typed_.size()});
}

void FrameInput::record_char(char32_t c) {
  recording_ = true;
  if (recorded_typed_.capacity() < kTypedRoom) recorded_typed_.reserve(kTypedRoom);
  recorded_typed_.push_back(c);  // growing beyond that zeroes the old buffer (TypedText)
}

void FrameInput::start(std::vector<KeyPress> presses, std::u32string_view typed) {
  presses_ = std::move(presses);
  // taken_ runs parallel to presses_, one flag per press, so both have to be replaced together.
  taken_.assign(presses_.size(), false);
  wipe_text(typed_);
  if (typed_.capacity() < typed.size()) typed_.reserve(std::max<std::size_t>(typed.size(), kTypedRoom));
  typed_.assign(typed);
  typed_taken_ = false;
  // Reservations last one frame: the pending list becomes the active one and starts again empty,
  // so an owner has to reserve anew in every frame it wants to keep a key.
  reserved_ = std::move(next_reserved_);
  next_reserved_.clear();
}

void FrameInput::begin_frame(std::vector<KeyPress> presses, std::u32string typed) {
  start(std::move(presses), typed);
  // start has copied the characters by now, so this parameter's own copy can be zeroed.
  wipe_text(typed);
}

void FrameInput::take_typed() {
  typed_taken_ = true;
  wipe_text(typed_);
}

void FrameInput::begin_frame_from(const ImGuiIO& io) {
  // Nothing sets recording_ back to false, so after the first recorded event a frame with no new
  // events is simply empty and io is not consulted.
  if (recording_) {
    std::vector<KeyPress> presses;
    presses.swap(recorded_);
    start(std::move(presses), std::u32string_view(recorded_typed_.data(), recorded_typed_.size()));
    // Must come after start, which reads these characters through a view into this buffer.
    wipe_text(recorded_typed_);
    return;
  }
  // The toolkit's queue holds UTF-16 units; its own text fields read the
  // characters before the keys, and so does this order.
  TypedText typed;
  typed.reserve(static_cast<std::size_t>(io.InputQueueCharacters.Size));
  for (int i = 0; i < io.InputQueueCharacters.Size; ++i) {
    const char32_t unit = io.InputQueueCharacters[i];
    // Half of a surrogate pair is no character by itself, so each half becomes U+FFFD; a full pair
    // yields two of them.
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      typed.push_back(0xFFFD);
    } else {
      typed.push_back(unit);
    }
  }
  const KeyMods mods{io.KeyCtrl, io.KeyShift, io.KeyAlt, io.KeySuper};
  std::vector<KeyPress> presses;
  for (int key = 0; key < IM_ARRAYSIZE(io.KeysDown); ++key) {
    if (!io.KeysDown[key]) continue;
    // A duration of exactly zero means the key went down in this frame. Longer ones count only
    // when the toolkit's repeat timing fires, which needs a current context to ask. Both kinds get
    // typed_before equal to the full count, placing all characters before all keys.
    if (io.KeysDownDuration[key] == 0.0f) {
      presses.push_back({key, mods, false, typed.size()});
    } else if (ImGui::GetCurrentContext() != nullptr && ImGui::IsKeyPressed(key, /*repeat=*/true)) {
      presses.push_back({key, mods, true, typed.size()});
    }
  }
  start(std::move(presses), std::u32string_view(typed.data(), typed.size()));
  wipe_text(typed);
}

// The index must be below presses_.size(). A reservation blocks everyone but its owner, so if
// owners 1 and 2 both reserve the same press, neither gets it.
bool FrameInput::available(std::size_t i, int key, KeyFilter filter, KeyOwner owner) const {
  const KeyPress& p = presses_[i];
  if (p.key != key || taken_[i] || !filter.matches(p.mods)) return false;
  for (const Reservation& r : reserved_)
    if (r.key == key && r.owner != owner && r.filter.matches(p.mods)) return false;
  return true;
}

bool FrameInput::press_available(std::size_t i, KeyOwner owner) const {
  if (i >= presses_.size()) return false;
  // Passing the press's own key and an accept-all filter leaves only the taken flag and the
  // reservations to decide.
  return available(i, presses_[i].key, KeyFilter{}, owner);
}

std::u32string_view FrameInput::typed() const {
  return typed_taken_ ? std::u32string_view() : std::u32string_view(typed_);
}

bool FrameInput::pressed(int key, KeyFilter filter, KeyOwner owner) const {
  for (std::size_t i = 0; i < presses_.size(); ++i)
    if (available(i, key, filter, owner)) return true;
  return false;
}

// Does not stop at the first match: a press and its repeat in the same frame are both used up by
// one call.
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
  // Creates the layer on first use. Map nodes do not move, so the reference stays valid while
  // other contexts come and go, until this one is erased.
  FrameInput& layer = layers()[context];
  // The stored frame number makes later calls in the same frame return the layer as it is, with
  // its taken marks and reservations intact.
  if (context != nullptr && layer.frame() != ImGui::GetFrameCount()) {
    layer.begin_frame_from(ImGui::GetIO());
    layer.set_frame(ImGui::GetFrameCount());
  }
  return layer;
}

FrameInput& frame_input_of(ImGuiContext* context) { return layers()[context]; }

void forget_frame_input(ImGuiContext* context) { layers().erase(context); }

}  // namespace nv::kit
