// The check's answer and the download's messages, as the front end receives them.
#include <gtest/gtest.h>

#include "desktop_updater/records.h"

namespace quillo::desktop_updater {
namespace {

// Compares the JSON for the front end with exact strings, so member order and spacing count as
// well as values. An absent value is written as null, distinct from an empty text or a zero. In
// notes, quotes, backslashes and control characters are escaped, while the slash, 0x7f and Chinese
// text pass through unchanged.
TEST(UpdateRecords, InfoAndAnswerTexts) {
  const std::pair<std::optional<DesktopUpdateInfo>, std::string> cases[] = {
      {std::nullopt, "null"},
      {DesktopUpdateInfo{"1.5.0", std::nullopt}, R"({"version":"1.5.0","notes":null})"},
      {DesktopUpdateInfo{"1.5.0", ""}, R"({"version":"1.5.0","notes":""})"},
      {DesktopUpdateInfo{"1.5.0", "say \"hi\"\\\n\r\t\b\f\x01\x1f/\x7f 修复了若干问题"},
       "{\"version\":\"1.5.0\",\"notes\":\"say \\\"hi\\\"\\\\\\n\\r\\t\\b\\f\\u0001\\u001f/\x7f 修复了若干问题\"}"},
  };
  for (const auto& [info, text] : cases) EXPECT_EQ(encode_json_response(info), text);
}

TEST(UpdateRecords, EventTexts) {
  // The largest 64-bit length must appear digit for digit, which a detour through a double would
  // round. The finished event has no "data" member at all.
  const std::pair<DesktopUpdateEvent, std::string> cases[] = {
      {DownloadStarted{std::nullopt}, R"({"event":"started","data":{"contentLength":null}})"},
      {DownloadStarted{0}, R"({"event":"started","data":{"contentLength":0}})"},
      {DownloadStarted{18446744073709551615ull},
       R"({"event":"started","data":{"contentLength":18446744073709551615}})"},
      {DownloadProgress{170}, R"({"event":"progress","data":{"chunkLength":170}})"},
      {DownloadFinished{}, R"({"event":"finished"})"},
  };
  for (const auto& [event, text] : cases) EXPECT_EQ(desktop_update_event_to_json(event), text);
}

}  // namespace
}  // namespace quillo::desktop_updater
