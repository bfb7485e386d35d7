#pragma once
// An unbounded multi-producer, multi-consumer channel.
//
// send never blocks; it fails only once the channel is closed. Receivers get
// the remaining messages after close and then nothing. Used for worker ->
// window events and window -> worker requests; a sender is expected to request
// a repaint after each send so the next frame drains it.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace nv {

template <class T>
class Channel {
 public:
  // Returns false (and drops the value) when the channel is closed.
  bool send(T value) {
    {
      std::lock_guard lk(mu_);
      if (closed_) return false;
      queue_.push_back(std::move(value));
    }
    cv_.notify_one();
    return true;
  }

  // Blocks until a message arrives; nullopt once closed and empty.
  std::optional<T> recv() {
    std::unique_lock lk(mu_);
    cv_.wait(lk, [&] { return !queue_.empty() || closed_; });
    return pop_locked();
  }

  // Waits at most `timeout`; nullopt on time-out or when closed and empty.
  template <class Rep, class Period>
  std::optional<T> recv_for(std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock lk(mu_);
    cv_.wait_for(lk, timeout, [&] { return !queue_.empty() || closed_; });
    return pop_locked();
  }

  std::optional<T> try_recv() {
    std::lock_guard lk(mu_);
    return pop_locked();
  }

  // Every message waiting now, oldest first.
  std::vector<T> drain() {
    std::lock_guard lk(mu_);
    std::vector<T> out;
    out.reserve(queue_.size());
    for (auto& v : queue_) out.push_back(std::move(v));
    queue_.clear();
    return out;
  }

  void close() {
    {
      std::lock_guard lk(mu_);
      closed_ = true;
    }
    cv_.notify_all();
  }

  bool closed() const {
    std::lock_guard lk(mu_);
    return closed_;
  }

 private:
  std::optional<T> pop_locked() {
    if (queue_.empty()) return std::nullopt;
    T v = std::move(queue_.front());
    queue_.pop_front();
    return v;
  }

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<T> queue_;
  bool closed_ = false;
};

}  // namespace nv
