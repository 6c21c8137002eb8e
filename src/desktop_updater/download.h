#pragma once
// The package download of an install: one streamed GET, each piece reported as
// it arrives, the whole package returned in memory.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "desktop_updater/checker.h"

namespace quillo::desktop_updater {

struct DownloadLimits {
  std::chrono::milliseconds stall_timeout{std::chrono::seconds(30)};
  std::size_t max_bytes = std::size_t{1} << 30;
  // A package arriving slower than this over a whole window ends the download.
  std::size_t min_bytes_per_second = 1024;
  std::chrono::seconds min_speed_window{60};
  std::string ca_file;
};

// The announced size: the value is an unsigned decimal (one leading "+" allowed)
// that fits 64 bits; anything else gives nothing.
std::optional<std::uint64_t> parse_content_length(std::string_view value);

using ChunkCallback = std::function<void(std::size_t chunk_length, std::optional<std::uint64_t> content_length)>;
using FinishCallback = std::function<void()>;

// Downloads `update.download_url` over https only (redirects included). Each
// piece goes to `on_chunk` before it joins the package; `on_finish` follows the
// last one. Fails with "`Download request failed with status: 404 Not Found`"
// for a status outside 2xx, "error decoding response body: ..." when the body
// breaks off, stalls or outgrows the bounds, or the HTTP client's text.
// Blocking: call it from the blocking pool.
Result<std::string> download_update(const AvailableUpdate& update, const DownloadLimits& limits,
                                    const ChunkCallback& on_chunk, const FinishCallback& on_finish);

}  // namespace quillo::desktop_updater
