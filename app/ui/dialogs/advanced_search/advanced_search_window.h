#pragma once
// The Advanced Search window, floating inside the main window: the tab
// "Build a search" (the form, the composed query's preview, "   Search   "
// and "Clear") and the tab "Guide and examples" (the Search Guide, whose
// "Try" buttons run an example). It draws the state of
// advanced_search_model.h every frame and hands back what is to be run.
//
// Thread safety: GUI thread, inside a frame.

#include <functional>
#include <optional>
#include <string>

#include "core/actions/file_chooser.h"
#include "core/values/date_value.h"
#include "ui/dialogs/advanced_search/advanced_search_model.h"

namespace nv {

// What the window needs besides its state.
struct AdvancedSearchContext {
  CivilDate today;                     // for "Clear"
  FileChooser* chooser = nullptr;      // "Browse..."; null: unavailable
  std::string parent_window;           // the chooser's parent ("x11:...")
  std::function<void()> wake;          // asks for a frame when the chooser answers
};

struct AdvancedSearchFrame {
  std::optional<AdvancedSearchResult> result;  // "   Search   " or "Try" pressed
  std::optional<std::string> notice;           // the chooser was unavailable
};

// Draws the window for one frame while `state.open`; nothing otherwise. A
// result closes the window; the close button closes it without one. Every
// field is kept either way.
AdvancedSearchFrame show_advanced_search_window(AdvancedSearchState& state, const AdvancedSearchContext& context);

}  // namespace nv
