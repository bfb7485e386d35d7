#pragma once
// Asking the window for a new frame, from any thread.
//
// The run loop sleeps until an input event arrives or a frame is due. Workers
// that sent the window something call request_repaint() so that the next frame
// drains their channel. A handle is cheap to copy and stays safe to use after
// the window has closed (requests are then ignored).

#include <chrono>
#include <memory>
#include <string_view>

namespace nv {

class RepaintHandle {
 public:
  struct State;
  RepaintHandle() = default;
  explicit RepaintHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // A new frame as soon as possible.
  void request_repaint() const;
  // A new frame no later than `delay` from now (an earlier request stands).
  void request_repaint_after(std::chrono::nanoseconds delay) const;
  // The frame being built is thrown away and run again at once (used when what
  // it shows was outdated while it was built). Logged reasons are not kept.
  void request_discard(std::string_view reason) const;

  bool valid() const { return state_ != nullptr; }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace nv
