#pragma once
// The command fetch_url_preview_meta: argument `url` (text); the fetch runs on the
// run time's blocking pool and the answer is the record's JSON or its error text.
#include <nlohmann/json.hpp>
#include <string>

#include "common/result.h"
#include "link_preview/preview_meta.h"
#include "platform/core/command_table.h"
#include "platform/core/ipc.h"

namespace quillo::link_preview {

// The blocking pool's part: the whole fetch of one call.
Result<UrlPreviewMeta> preview_fetch_task(std::string url);

Result<nlohmann::ordered_json> fetch_url_preview_meta(const platform::InvokeRequest& request);

// The command as the dispatcher registers it.
platform::CommandTable link_preview_command_table();

}  // namespace quillo::link_preview
