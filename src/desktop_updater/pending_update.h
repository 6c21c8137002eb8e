#pragma once
#include <mutex>
#include <optional>
#include <string>

namespace quillo {

// The update found by the latest successful check, until the install takes it.
struct DesktopUpdate {
  std::string version;
  std::string date;
  std::string body;
  std::string download_url;
  std::string signature;
};

struct PendingDesktopUpdate {
  std::mutex mutex;
  std::optional<DesktopUpdate> update;
};

}  // namespace quillo
