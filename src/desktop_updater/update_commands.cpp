/*
 * Runs the front end's check and install, which are linked only by the pending update. A check
 * validates the address, asks the server and stores what it found; an install takes that stored
 * update out, downloads it, verifies the bytes and hands them to the installer. Steps that can
 * fail return early, so their order decides whether a pending update survives a failure.
 */
#include "desktop_updater/update_commands.h"

#include "common/text.h"
#include "desktop_updater/download.h"
#include "desktop_updater/install.h"
#include "desktop_updater/minisign.h"
#include "desktop_updater/pending_update.h"
#include "desktop_updater/records.h"
#include "platform/core/async_runtime.h"
#include "platform/core/command_args.h"

namespace quillo::desktop_updater {
namespace {

using OrderedJson = nlohmann::ordered_json;

constexpr auto kCheckTimeout = std::chrono::seconds(30);

Result<PendingDesktopUpdate*> pending_state(platform::App& app, const platform::InvokeRequest& request) {
  // Both states are tested although only one is returned, because desktop_update_install fetches
  // UpdaterComponent later without a test of its own.
  if (!app.has_state<PendingDesktopUpdate>() || !app.has_state<UpdaterComponent>())
    return fail("state not managed for field `pending` on command `" + request.cmd +
                "`. You must call `.manage()` before using this command");
  return &app.state<PendingDesktopUpdate>();
}

// The run time's failure and the work's own failure, as one.
template <class T>
Result<T> flatten(Result<Result<T>> outcome) {
  if (!outcome) return fail(std::move(outcome).error());
  return std::move(*outcome);
}

void send(const platform::Channel& channel, const DesktopUpdateEvent& event) {
  // The text is parsed again because the channel takes a JSON value; the ordered type keeps
  // "event" ahead of "data".
  channel.send(OrderedJson::parse(desktop_update_event_to_json(event)));
}

}  // namespace

Result<OrderedJson> desktop_update_check(platform::App& app, const platform::InvokeRequest& request) {
  PendingDesktopUpdate& pending = *QUILLO_TRY(pending_state(app, request));
  const std::string manifest_url = QUILLO_TRY(platform::CommandArgs(request).text("manifestUrl"));
  const url::Url url = QUILLO_TRY(url::parse_url(trim_text(manifest_url)));
  if (url.scheme() != "https") return fail("更新地址必须是 HTTPS");

  UpdaterBuilder builder = QUILLO_TRY(build_updater(app));
  const UpdateChecker checker = QUILLO_TRY(std::move(builder.endpoints({url}).timeout(kCheckTimeout)).build());
  // A failed check returns here, before the pending state is touched, so an update found earlier
  // stays available.
  std::optional<AvailableUpdate> found = QUILLO_TRY(
      flatten(platform::AsyncRuntime::global().run_network([&checker] { return check_for_update(checker); })));

  std::optional<DesktopUpdateInfo> info;
  // Copies the fields for the answer first, since `found` is moved into the pending state next.
  // With no update found, that move also clears an older one.
  if (found) info = DesktopUpdateInfo{found->version, found->notes};
  QUILLO_TRY_STATUS(pending.replace(std::move(found)));
  return OrderedJson::parse(encode_json_response(std::move(info)));
}

Result<OrderedJson> desktop_update_install(platform::App& app, const platform::InvokeRequest& request) {
  PendingDesktopUpdate& pending = *QUILLO_TRY(pending_state(app, request));
  const platform::Channel on_event = QUILLO_TRY(platform::CommandArgs(request).channel(app, "onEvent"));
  const UpdaterComponent& component = app.state<UpdaterComponent>();

  // Taken only after the arguments have been read, so a bad request does not lose the update. From
  // here on it is gone from the state: a second install finds nothing, and after a failed
  // configuration, download or verification a new check is needed.
  const std::optional<AvailableUpdate> update = QUILLO_TRY(pending.take());
  if (!update) return fail("没有可安装的更新，请重新检查");
  const UpdaterConfig config = QUILLO_TRY(component.config(app));

  DownloadLimits limits;
  limits.stall_timeout = component.download_stall_timeout;
  limits.max_bytes = component.max_package_bytes;
  limits.ca_file = component.ca_file;
  bool started = false;
  // "started" waits for the first chunk, when the content length is passed in. Chunks of 170 and
  // 342 bytes of a 512-byte package send started with 512, then progress 170 and progress 342.
  // Each progress message carries that chunk's size, not a running total.
  const auto on_chunk = [&](std::size_t chunk_length, std::optional<std::uint64_t> content_length) {
    if (!started) {
      started = true;
      send(on_event, DownloadStarted{content_length});
    }
    send(on_event, DownloadProgress{chunk_length});
  };
  const auto on_finish = [&] { send(on_event, DownloadFinished{}); };
  // The callbacks refer to locals of this function, which must stay alive until the download has
  // ended.
  const std::string package = QUILLO_TRY(flatten(platform::AsyncRuntime::global().run_network(
      [&] { return download_update(*update, limits, on_chunk, on_finish); })));

  // The bytes checked here are the very bytes written and started below.
  QUILLO_TRY_STATUS(verify_update_signature(package, update->signature, update->settings.pubkey, update->version,
                                            update->settings.require_signed_version));
  QUILLO_TRY_STATUS(install_update(component, config, *update, package));
  return nullptr;  // reached only when an installer started without ending the process
}

namespace {

// The entries have static storage, so a table that merely refers to them remains valid after the
// function below returns.
constexpr platform::CommandSpec kCommands[] = {
    {"desktop_update_check", platform::CommandMode::Network, desktop_update_check},
    {"desktop_update_install", platform::CommandMode::Network, desktop_update_install},
};

}  // namespace

platform::CommandTable desktop_update_command_table() { return kCommands; }

}  // namespace quillo::desktop_updater
