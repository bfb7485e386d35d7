#pragma once
// What the window keeps of the bulk file operations: the desktop's file
// chooser they ask, the stop flag that a closing window raises, the main
// window's id for the chooser's parent, and the yes/no question of a Delete
// while it is shown. The busy flag is `AppJobs::file_op_running`.
//
// GUI thread only; the worker holds copies of the shared pointers.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "core/actions/file_chooser.h"
#include "core/base/one_answer.h"
#include "kit/dialogs/message_box.h"

namespace nv {

// The question a worker is waiting on, and where its answer goes.
struct FileOperationQuestion {
  kit::MessageBox box;
  SharedAnswer<bool> answer;
};

struct FileOperationState {
  std::shared_ptr<FileChooser> chooser = portal_file_chooser();
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::string parent_window;  // "x11:..." once the main window exists
  std::optional<FileOperationQuestion> question;

  // The window is going: a worker waiting on the user gets No (or a cancel)
  // and a copy or move stops between two entries.
  void stop_all() {
    stop->store(true);
    if (question) question->answer->give(false);
    question.reset();
  }
};

}  // namespace nv
