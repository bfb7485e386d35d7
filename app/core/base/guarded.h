#pragma once
// A value behind its own std::mutex, for the texts and lists of the shared job
// states. Hold the lock only to copy or push; never while doing I/O.
//
//   Guarded<std::string> folder;
//   folder.set("/home");                        // lock, assign, unlock
//   std::string now = folder.get();             // lock, copy, unlock
//   { auto g = folder.lock(); g->append("/x"); }
//   if (auto g = folder.try_lock()) **g = "/tmp";   // never blocks

#include <mutex>
#include <optional>
#include <utility>

namespace nv {

template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  class Locked {
   public:
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    friend class Guarded;
    Locked(std::unique_lock<std::mutex> lk, T* v) : lk_(std::move(lk)), value_(v) {}
    std::unique_lock<std::mutex> lk_;
    T* value_;
  };

  Locked lock() { return Locked(std::unique_lock(mu_), &value_); }
  std::optional<Locked> try_lock() {
    std::unique_lock lk(mu_, std::try_to_lock);
    if (!lk.owns_lock()) return std::nullopt;
    return Locked(std::move(lk), &value_);
  }
  T get() const {
    std::lock_guard lk(mu_);
    return value_;
  }
  void set(T value) {
    std::lock_guard lk(mu_);
    value_ = std::move(value);
  }

 private:
  mutable std::mutex mu_;
  T value_{};
};

}  // namespace nv
