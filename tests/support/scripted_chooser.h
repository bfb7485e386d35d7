#pragma once
// A file chooser for tests without a bus: it answers every request at once
// with its script, or never (until the request is closed). It records each
// question and whether a request was closed.

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "core/actions/file_chooser.h"

namespace nv::testing {

class ScriptedChooser : public FileChooser {
 public:
  explicit ScriptedChooser(std::optional<ChooserAnswer> answer) : answer_(std::move(answer)) {}

  std::shared_ptr<ChooserRequest> ask(const ChooserQuestion& q, std::function<void()> on_answer) override {
    questions.push_back(q);
    auto r = std::make_shared<Request>(&closed);
    if (answer_) {
      r->answer()->give(*answer_);
      if (on_answer) on_answer();
    }
    return r;
  }

  std::vector<ChooserQuestion> questions;
  std::atomic<bool> closed{false};

 private:
  struct Request : ChooserRequest {
    explicit Request(std::atomic<bool>* c) : closed(c) {}
    void close() override {
      closed->store(true);
      answer_->give({});
    }
    std::atomic<bool>* closed;
  };
  std::optional<ChooserAnswer> answer_;
};

}  // namespace nv::testing
