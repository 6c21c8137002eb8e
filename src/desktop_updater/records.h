#pragma once
// What the updater tells the front end: the check's answer and the download's
// progress messages, each written straight into its compact JSON text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quillo::desktop_updater {

struct DesktopUpdateInfo {
  std::string version;
  std::optional<std::string> notes;
};

struct DownloadStarted {
  std::optional<std::uint64_t> content_length;
};
struct DownloadProgress {
  std::uint64_t chunk_length = 0;
};
struct DownloadFinished {};
using DesktopUpdateEvent = std::variant<DownloadStarted, DownloadProgress, DownloadFinished>;

// {"version":"1.5.0","notes":null}
std::string desktop_update_info_to_json(const DesktopUpdateInfo& info);
// "null" without a record.
std::string encode_json_response(std::optional<DesktopUpdateInfo> info);
// {"event":"started","data":{"contentLength":512}}, {"event":"progress","data":{"chunkLength":170}},
// {"event":"finished"}
std::string desktop_update_event_to_json(const DesktopUpdateEvent& event);

// A JSON string literal: the escapes RFC 8259 requires and no others.
void append_json_string(std::string& out, std::string_view text);

}  // namespace quillo::desktop_updater
