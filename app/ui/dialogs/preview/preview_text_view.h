#pragma once
// The preview's text: wrapped at the window's width and selectable, over the
// text layer (ImGui has no widget that wraps, selects and lays out Arabic).
//
// The text is laid out once when it is set, and again only when the width
// it wraps at changes (the window was resized), never in every frame: a
// preview holds up to 256 KiB. Each frame draws only the rows in view, with
// the selection behind them. Every line takes its direction from its own
// letters; the file's explicit bidirectional formatting characters are shown
// as neutral, so its lines read in their true order.
//
// Selecting: press and drag (the view scrolls when the pointer leaves it),
// Shift and a press to extend; Ctrl+A selects everything, Ctrl+C copies; a
// secondary click offers "Copy" and "Select All".
//
// Thread safety: GUI thread, inside a frame of the window it is drawn in.

#include <cstddef>
#include <memory>
#include <string>

#include "ui/text/bidi_galley.h"

namespace nv {

class PreviewTextView {
 public:
  // A new text: the selection is dropped and the layout waits for draw().
  void set_text(std::string text);
  const std::string& text() const { return text_; }

  // Draws the text at the cursor, wrapped at `width` (at least 10 points),
  // and handles the pointer and the keys. Inside a scrolling child window.
  // True when the text was laid out anew in this call: the scrolling area
  // learns the new size only in the next frame, so the caller asks for one.
  bool draw(float width);

  // The layout of the last draw (null before the first).
  const TextGalley* galley() const { return galley_.get(); }
  // How many times the text was laid out.
  std::size_t layout_count() const { return layout_count_; }

  std::size_t selection_start() const { return anchor_ < cursor_ ? anchor_ : cursor_; }
  std::size_t selection_end() const { return anchor_ < cursor_ ? cursor_ : anchor_; }
  std::string selected_text() const;
  void select(std::size_t anchor, std::size_t cursor);
  void select_all() { select(0, text_.size()); }

 private:
  void lay_out(float width);
  void handle_pointer(float origin_x, float origin_y);
  void handle_keys();
  void context_menu();

  std::string text_;
  std::shared_ptr<const TextGalley> galley_;
  float laid_width_ = -1;
  float ink_width_ = 0;  // the widest row without its closing blanks
  std::size_t layout_count_ = 0;
  std::size_t anchor_ = 0, cursor_ = 0;
  bool dragging_ = false;
};

}  // namespace nv
