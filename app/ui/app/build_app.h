#pragma once
// Building the application object: the settings, the history, the language,
// the fonts and theme, the search worker, the saved-index loader, the shared
// index and job states, the first search, the icon and the splash
// (build_app), then what the command line asks for this run (create_app:
// --lang, --dark, --light, --show).
//
// The window toolkit is reached only through AppToolkit; without a toolkit
// context (tests, benchmarks) no fonts, style or texture are made and the rest
// is built the same way.
//
// GUI thread. A thread that the system refuses to start here (search worker,
// loader, settings saver) ends the process with a message.

#include <memory>
#include <optional>
#include <string>

#include "ui/shell/app_creator.h"
#include "ui/state/app_event.h"
#include "ui/state/app_host.h"

struct ImGuiContext;

namespace nv {

struct MainApp;

struct AppStart {
  std::optional<std::string> screenshot_path;
  std::string search_text;
  bool demo = false;
  // --lang: the language of this run (never saved), in force before the
  // first text of the start is made.
  std::optional<std::string> language;
};

struct AppToolkit {
  ImGuiContext* context = nullptr;  // none: no fonts, style, texture or input options
  WorkerRepaint repaint;            // any thread
  Instant now = AppClock::now();    // construction time: the timers count from it
};

std::unique_ptr<MainApp> build_app(const AppStart& start, const AppToolkit& toolkit);

// A first run: no settings file could be read, outside demo and screenshot
// runs (whatever a readable file holds, it is never a first run).
bool is_first_run(const AppStart& start, bool settings_file_readable);

// The splash card in the interface's language, with the icon as its logo
// when there is one.
void build_splash(MainApp& app);

// build_app, then the language and theme of this run (never written to the
// settings) and the --show values.
std::unique_ptr<MainApp> create_app(const AppCreator& creator, const AppToolkit& toolkit);

}  // namespace nv
