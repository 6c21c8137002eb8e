#pragma once
// The headless driver protocol: one JSON object per line, requests on stdin,
// messages on stdout. docs/architecture.md describes every message.
#include <cstdio>
#include <mutex>
#include <string>

#include "common/strict_json.h"
#include "platform/headless/headless_backend.h"

namespace quillo::platform::headless {

class Driver final : public HeadlessObserver {
 public:
  explicit Driver(std::FILE* out = stdout) : out_(out) {}

  // Reads requests from `in` (by its descriptor) on the backend's loop once it runs.
  void start(HeadlessBackend& backend, std::FILE* in = stdin);

  void window_changed(const WindowState& state, bool closed) override;
  void delivered(const std::string& label, const nlohmann::ordered_json& message) override;
  void ready() override;
  void exiting(int code) override;
  void tray_changed(const TrayState& state) override;
  bool dialog_opened(const nlohmann::ordered_json& dialog) override;
  void notified(const Notification& notification) override;
  void spawned(const std::string& program, const std::vector<std::string>& arguments) override;

  // Handles one request line on the main thread (exposed for tests).
  void handle_line(HeadlessBackend& backend, const std::string& line);

 private:
  void handle_request(HeadlessBackend& backend, const StrictJson& parsed);
  void read_input(HeadlessBackend& backend, int fd);
  // Handles the line read so far, or refuses it when it went past the bound.
  void finish_line(HeadlessBackend& backend);
  void write(const nlohmann::ordered_json& message);

  std::FILE* out_;
  std::mutex write_mutex_;
  std::string line_;        // the request being read
  bool oversized_ = false;  // it went past kMaxRequestBytes
};

}  // namespace quillo::platform::headless
