#pragma once
// Small pieces that many tests share: an environment variable set for one scope
// and a bare application on the headless backend.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/app.h"
#include "platform/headless/headless_backend.h"

namespace quillo::testing {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The identifier the shell's own folders are named after.
inline constexpr const char* kAppIdentifier = "com.vellik.quillo.desktop";

// An application with no state, plugins or handler: what a command body needs.
inline std::unique_ptr<platform::App> make_bare_app(const char* identifier = kAppIdentifier) {
  auto app = platform::AppBuilder().build(std::make_unique<platform::headless::HeadlessBackend>(),
                                          platform::AppInfo{"奎洛", "1.4.3", identifier}, {});
  EXPECT_TRUE(app) << app.error();
  return std::move(*app);
}

}  // namespace quillo::testing
