#include "core/settings/settings.h"

namespace nv {

Settings default_settings() { return Settings{}; }

// Every field is a value type, so the copy constructor already shares nothing;
// the function names the intent at the call sites that hand settings to a worker.
Settings clone_settings(const Settings& settings) { return settings; }

}  // namespace nv
