#pragma once
// The key presses of one frame, in one place that every reader of the program
// goes through, so that a key can be used up.
//
// Dear ImGui 1.86 has no way to take a key away from other widgets: every
// reader of io.KeysDown sees every press. The program therefore reads its keys
// here instead. A reader that acts on a key takes it (`take`), and later
// readers of the same frame no longer see it. A modal that owns keys reserves
// them for the next frame (`reserve_next_frame`), so that the program's key
// handling, which runs before the modal is drawn, does not act on them either;
// only the owner can take a reserved key.
//
// Presses come from one of two sources. When the host forwards its window's key
// callback (`record_press`), the layer uses exactly those presses, so a key
// pressed and released within one frame is not lost. Until anything has been
// recorded, the layer reads the presses the toolkit reports for the frame.
//
// Typed characters travel the same way (`record_char`, else the toolkit's
// queue of the frame). Each press knows how many of the frame's characters
// came before it, so a text field that gets "a", Backspace, "b" in one frame
// applies them in that order. A text field takes the characters it inserts
// (`take_typed`); nobody else sees them then.
//
// Typed characters may be a password: every copy the layer keeps is zeroed
// once it has been used (taken, or replaced by the next frame's), and memory
// that held them is zeroed before it is given back. The toolkit's own queue is
// zeroed after every frame too (`wipe_toolkit_typed`).
//
// Key codes are the native key numbers the toolkit indexes io.KeysDown with
// (GLFW key codes under the GLFW backend; io.KeyMap maps the toolkit's named
// keys to them).
//
// Thread safety: GUI thread only. One layer exists per toolkit context.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct ImGuiContext;
struct ImGuiIO;

namespace nv::kit {

struct KeyMods {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool super = false;  // the Command / Windows key
};

struct KeyPress {
  int key = -1;
  KeyMods mods;
  bool repeat = false;       // produced by holding the key down
  std::size_t typed_before = 0;  // characters of the frame typed before this press
};

// Which modifier states a reader accepts. `command` is Ctrl or Super.
struct KeyFilter {
  enum class Need : std::uint8_t { any, held, not_held };
  Need command = Need::any;
  Need shift = Need::any;
  Need alt = Need::any;

  bool matches(const KeyMods& mods) const;
};

// A press with neither Ctrl nor Super held; Shift and Alt are not looked at.
inline constexpr KeyFilter kWithoutCommand{KeyFilter::Need::not_held};

// An allocator that zeroes its memory before giving it back, for buffers of
// typed characters (a reallocation must not leave a copy behind).
template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) {}
  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n);
  template <class U>
  bool operator==(const WipingAllocator<U>&) const { return true; }
};

// Zeroes `n` bytes at `p` in a way the compiler keeps.
void wipe_bytes(void* p, std::size_t n);

template <class T>
void WipingAllocator<T>::deallocate(T* p, std::size_t n) {
  wipe_bytes(p, n * sizeof(T));
  std::allocator<T>().deallocate(p, n);
}

using TypedText = std::basic_string<char32_t, std::char_traits<char32_t>, WipingAllocator<char32_t>>;

// Zeroes the toolkit's queue of typed characters over its whole capacity (the
// toolkit empties it at the end of a frame without clearing the memory), and
// gives it room for a burst of typing so that it is not reallocated with
// characters in it. Call it after every frame's end.
void wipe_toolkit_typed(ImGuiIO& io);

// Whoever reserves keys; 0 is nobody.
using KeyOwner = std::uint32_t;

class FrameInput {
 public:
  FrameInput() = default;
  FrameInput(const FrameInput&) = delete;
  FrameInput& operator=(const FrameInput&) = delete;
  ~FrameInput();

  // A press (or a repeat) from the window's key callback, kept for the next
  // frame. From the first call on, the layer takes presses only from here.
  void record_press(int key, KeyMods mods, bool repeat);
  // A typed character from the window's character callback, kept for the next
  // frame (with recording on, the toolkit's queue is not read).
  void record_char(char32_t c);

  // Starts a frame with the given presses. What was taken last frame is
  // forgotten; last frame's reservations hold for this frame. Call it once per
  // frame, before anything reads the layer: a second start in one frame would
  // drop the reservations.
  void begin_frame(std::vector<KeyPress> presses, std::u32string typed = {});

  // Starts a frame from the recorded presses, or from the toolkit's own
  // report of this frame when nothing has ever been recorded.
  void begin_frame_from(const ImGuiIO& io);

  // Every press of this frame, taken or not.
  std::span<const KeyPress> presses() const { return presses_; }
  bool any_press() const { return !presses_.empty(); }

  // Whether `key` was pressed this frame with modifiers that `filter` accepts,
  // and is neither taken nor reserved for an owner other than `owner`.
  bool pressed(int key, KeyFilter filter = {}, KeyOwner owner = 0) const;

  // As `pressed`, and every such press is used up for the rest of the frame.
  bool take(int key, KeyFilter filter = {}, KeyOwner owner = 0);

  // Whether press `i` of presses() is neither taken nor reserved for another
  // owner; `take_press` uses up that one press. For readers that act on
  // presses one by one in the order they came.
  bool press_available(std::size_t i, KeyOwner owner = 0) const;
  void take_press(std::size_t i) { taken_.at(i) = true; }

  // The characters typed this frame and not taken yet, in order.
  std::u32string_view typed() const;
  // Uses up the characters typed this frame; they are zeroed at once, so
  // the view typed() gave is empty of them afterwards.
  void take_typed();

  // Keeps the presses of `key` that `filter` accepts for `owner` during the
  // next frame.
  void reserve_next_frame(int key, KeyFilter filter, KeyOwner owner);

  // Whether `key` is reserved this frame (for anybody).
  bool reserved(int key) const;

  // The toolkit frame this layer was last started for; -1 before the first.
  int frame() const { return frame_; }
  void set_frame(int frame) { frame_ = frame; }

 private:
  struct Reservation {
    int key;
    KeyFilter filter;
    KeyOwner owner;
  };
  bool available(std::size_t i, int key, KeyFilter filter, KeyOwner owner) const;
  void start(std::vector<KeyPress> presses, std::u32string_view typed);

  std::vector<KeyPress> presses_;
  std::vector<bool> taken_;
  TypedText typed_;
  bool typed_taken_ = false;
  std::vector<KeyPress> recorded_;
  TypedText recorded_typed_;
  bool recording_ = false;
  std::vector<Reservation> reserved_;
  std::vector<Reservation> next_reserved_;
  int frame_ = -1;
};

// The layer of the current toolkit context, started for the current frame on
// first use in that frame (from io, as `begin_frame_from(io)` does). Hosts need not
// start it themselves; they only forward key callbacks when they want every
// short press.
FrameInput& frame_input();

// The layer of `context` without starting a frame: for a host's key and
// character callbacks, which run between frames.
FrameInput& frame_input_of(ImGuiContext* context);

// Drops the layer of a context that is being destroyed.
void forget_frame_input(ImGuiContext* context);

}  // namespace nv::kit
