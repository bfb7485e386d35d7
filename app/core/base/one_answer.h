#pragma once
// A slot that takes one answer: the first `give` wins, every later one is
// dropped. One side asks (a worker waits on `wait`, a window polls `peek`
// every frame and never blocks), the other side answers once (a chooser
// thread, a question drawn in the window, a connection test).
//
// Threads: any thread may call any member; `wait` blocks only its caller.
// Who answers may also be the one who gives up: a window that closes
// answers "No" through the same `give`, so a waiting worker always wakes.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace nv {

template <class T>
class OneAnswer {
 public:
  // Stores the answer unless one is there already; true when this one was taken.
  bool give(T value) {
    {
      std::lock_guard lk(mu_);
      if (answer_) return false;
      answer_ = std::move(value);
    }
    cv_.notify_all();
    return true;
  }

  // The answer when there is one; never blocks.
  std::optional<T> peek() const {
    std::lock_guard lk(mu_);
    return answer_;
  }

  bool answered() const {
    std::lock_guard lk(mu_);
    return answer_.has_value();
  }

  // Blocks until the answer is there.
  T wait() const {
    std::unique_lock lk(mu_);
    cv_.wait(lk, [&] { return answer_.has_value(); });
    return *answer_;
  }

  // Waits at most `limit`; nullopt when no answer came by then.
  template <class Rep, class Period>
  std::optional<T> wait_for(std::chrono::duration<Rep, Period> limit) const {
    std::unique_lock lk(mu_);
    cv_.wait_for(lk, limit, [&] { return answer_.has_value(); });
    return answer_;
  }

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::optional<T> answer_;
};

// The usual way to share one: the asker and the answerer each hold a copy.
template <class T>
using SharedAnswer = std::shared_ptr<OneAnswer<T>>;

template <class T>
SharedAnswer<T> make_shared_answer() {
  return std::make_shared<OneAnswer<T>>();
}

}  // namespace nv
