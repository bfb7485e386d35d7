#pragma once
// Sets TZ for one test and restores it afterwards (each test runs in its own
// process under CTest, so no other thread reads the zone meanwhile).

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace nv::testing {

class ScopedTz {
 public:
  explicit ScopedTz(const char* zone) {
    if (const char* old = ::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTz() {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  ScopedTz(const ScopedTz&) = delete;
  ScopedTz& operator=(const ScopedTz&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace nv::testing
