#pragma once
// A writer-preferring reader-writer lock and a value guarded by it.
//
// glibc's default rwlock (and std::shared_mutex) prefers readers, so a writer
// waiting behind a stream of searches would starve and, worse for the window,
// a try-read would keep succeeding while a merge waits. With
// PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP a waiting writer blocks new
// readers, and try_read fails while a writer waits: that is what the results
// table relies on to skip a frame instead of stalling. Non-recursive: a thread
// must never take the read lock twice (it would deadlock behind a waiting
// writer).

#include <pthread.h>

#include <cstdlib>
#include <optional>
#include <utility>

namespace nv {

class RwLock {
 public:
  RwLock() {
    pthread_rwlockattr_t attr;
    pthread_rwlockattr_init(&attr);
    pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    if (pthread_rwlock_init(&lock_, &attr) != 0) std::abort();
    pthread_rwlockattr_destroy(&attr);
  }
  ~RwLock() { pthread_rwlock_destroy(&lock_); }
  RwLock(const RwLock&) = delete;
  RwLock& operator=(const RwLock&) = delete;

  void lock_shared() { pthread_rwlock_rdlock(&lock_); }
  bool try_lock_shared() { return pthread_rwlock_tryrdlock(&lock_) == 0; }
  void unlock_shared() { pthread_rwlock_unlock(&lock_); }
  void lock() { pthread_rwlock_wrlock(&lock_); }
  bool try_lock() { return pthread_rwlock_trywrlock(&lock_) == 0; }
  void unlock() { pthread_rwlock_unlock(&lock_); }

 private:
  pthread_rwlock_t lock_;
};

// A T behind an RwLock. Access only through the guards:
//   auto r = shared.read();   const T& v = *r;
//   auto w = shared.write();  T& v = *w;
//   if (auto r = shared.try_read()) use(**r);
template <class T>
class RwLocked {
 public:
  template <class... Args>
  explicit RwLocked(Args&&... args) : value_(std::forward<Args>(args)...) {}

  class ReadGuard {
   public:
    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_; }
    ReadGuard(ReadGuard&& o) noexcept : lock_(std::exchange(o.lock_, nullptr)), value_(o.value_) {}
    ReadGuard& operator=(ReadGuard&&) = delete;
    ~ReadGuard() {
      if (lock_) lock_->unlock_shared();
    }

   private:
    friend class RwLocked;
    ReadGuard(RwLock* l, const T* v) : lock_(l), value_(v) {}
    RwLock* lock_;
    const T* value_;
  };

  class WriteGuard {
   public:
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }
    WriteGuard(WriteGuard&& o) noexcept : lock_(std::exchange(o.lock_, nullptr)), value_(o.value_) {}
    WriteGuard& operator=(WriteGuard&&) = delete;
    ~WriteGuard() {
      if (lock_) lock_->unlock();
    }

   private:
    friend class RwLocked;
    WriteGuard(RwLock* l, T* v) : lock_(l), value_(v) {}
    RwLock* lock_;
    T* value_;
  };

  ReadGuard read() {
    lock_.lock_shared();
    return ReadGuard(&lock_, &value_);
  }
  std::optional<ReadGuard> try_read() {
    if (!lock_.try_lock_shared()) return std::nullopt;
    return ReadGuard(&lock_, &value_);
  }
  WriteGuard write() {
    lock_.lock();
    return WriteGuard(&lock_, &value_);
  }
  std::optional<WriteGuard> try_write() {
    if (!lock_.try_lock()) return std::nullopt;
    return WriteGuard(&lock_, &value_);
  }

 private:
  RwLock lock_;
  T value_;
};

}  // namespace nv
