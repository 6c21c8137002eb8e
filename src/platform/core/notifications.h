#pragma once
// Notifications of the operating system, shown by the backend.
#include <functional>
#include <optional>
#include <string>

#include "common/result.h"

namespace quillo::platform {

struct Notification {
  std::string title;
  std::optional<std::string> body;
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  // `done` runs once, on the main thread, when the system took the notification or refused it.
  virtual void notify(const Notification& notification, std::function<void(Status)> done) = 0;
};

}  // namespace quillo::platform
