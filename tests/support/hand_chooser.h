#pragma once
// A file chooser whose requests the test answers by hand (`last->give`), for
// dialogs that poll the answer every frame. Closing a request answers it
// `cancelled`, as the real chooser does.

#include <memory>
#include <vector>

#include "core/actions/file_chooser.h"

namespace nv::testing {

class HandChooser : public FileChooser {
 public:
  struct Request : ChooserRequest {
    void close() override { answer_->give(ChooserAnswer{}); }
    void give(ChooserAnswer a) { answer_->give(std::move(a)); }
  };
  std::shared_ptr<ChooserRequest> ask(const ChooserQuestion& q, std::function<void()>) override {
    questions.push_back(q);
    last = std::make_shared<Request>();
    return last;
  }
  std::vector<ChooserQuestion> questions;
  std::shared_ptr<Request> last;
};

}  // namespace nv::testing
