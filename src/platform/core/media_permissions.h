#pragma once
// The web engine's camera and microphone decisions, remembered per page origin.
// One store for the process, like the engine's own permission state: every
// window's engine consults it, and the permission reset clears it.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillo::platform {

enum class MediaKind { Microphone, Camera };
enum class MediaDecision { Allow, Deny };

class MediaPermissionStore {
 public:
  // None is the engine's default state ("ask").
  std::optional<MediaDecision> decision(std::string_view origin, MediaKind kind) const;
  void record(std::string_view origin, MediaKind kind, MediaDecision decision);
  // Back to the default state; in effect when it returns.
  void reset(std::string_view origin, MediaKind kind);
  // Answers a capture request of `origin` for the microphone (`audio`) and the
  // camera (`video`): refused when a requested kind is denied; otherwise allowed,
  // and every requested kind still in the default state is recorded as allowed.
  bool answer_capture_request(std::string_view origin, bool audio, bool video);

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, MediaKind>, MediaDecision> decisions_;
};

// The process's store.
MediaPermissionStore& media_permissions();

// "{scheme}://{host}", followed by ":{port}" when the URL names a port other than
// its scheme's default. None when `url` is not an absolute URL with a host.
std::optional<std::string> url_origin(std::string_view url);

}  // namespace quillo::platform
