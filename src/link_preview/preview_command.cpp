/*
 * Answers the preview command by handing the trimmed address to the run time's network work and
 * waiting for the record, which then goes out as JSON. kCommands ties the command name to a thin
 * wrapper that drops the App argument.
 */
#include "link_preview/preview_command.h"

#include "common/text.h"
#include "link_preview/fetch.h"
#include "platform/core/async_runtime.h"
#include "platform/core/command_args.h"

namespace quillo::link_preview {

Result<UrlPreviewMeta> preview_fetch_task(std::string url) { return fetch_preview_meta_blocking(url); }

Result<nlohmann::ordered_json> fetch_url_preview_meta(const platform::InvokeRequest& request) {
  const std::string url = QUILLO_TRY(platform::CommandArgs(request).text("url"));
  auto outcome = platform::AsyncRuntime::global().run_network(
      [trimmed = std::string(trim_text(url))]() mutable { return preview_fetch_task(std::move(trimmed)); });
  // There are two layers of failure: the outer result fails when the task threw, the inner one
  // when the fetch itself reported an error.
  if (!outcome) return fail(std::move(outcome).error());
  return url_preview_meta_to_json(QUILLO_TRY(std::move(*outcome)));
}

namespace {

Result<nlohmann::ordered_json> fetch_url_preview_meta_body(platform::App&, const platform::InvokeRequest& request) {
  return fetch_url_preview_meta(request);
}

constexpr platform::CommandSpec kCommands[] = {
    {"fetch_url_preview_meta", platform::CommandMode::Network, fetch_url_preview_meta_body},
};

}  // namespace

platform::CommandTable link_preview_command_table() { return kCommands; }

}  // namespace quillo::link_preview
