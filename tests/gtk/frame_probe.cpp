// Runs the gtk backend with the shell's dispatcher on one app page that embeds
// the frames whose addresses are its arguments. Each frame is expected to call the
// message handler directly, as hostile content would, and to post the answer to its
// parent; the page collects every answer and the probe prints them as one JSON line.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/launch.h"
#include "platform/gtk/gtk_backend.h"
#include "shell/commands.h"

namespace {

using namespace quillo;

std::string top_page(const std::vector<std::string>& frames) {
  const nlohmann::json sources = frames;
  return R"(<!doctype html><meta charset="utf-8"><body><script>
const sources = )" +
         sources.dump() + R"(;
const call = (cmd, args) => window.__QUILLO_IPC__.post(JSON.stringify({cmd, args}));
const results = {frames: []};
const finish = () => call('probe_report', results);
window.addEventListener('message', (event) => {
  results.frames.push(event.data.answer);
  if (results.frames.length === sources.length) finish();
});
call('get_app_instance_profile', {}).then((answer) => {
  results.top = answer;
  for (const src of sources) {
    const frame = document.createElement('iframe');
    frame.src = src;
    document.body.appendChild(frame);
  }
});
setTimeout(() => { results.timedOut = true; finish(); }, 20000);
</script>)";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> frames(argv + 1, argv + argc);
  platform::AppBuilder builder;
  builder.invoke_handler([](platform::App& app, platform::InvokeRequest request, platform::Responder responder) {
    if (request.cmd == "probe_report" && request.origin == app.app_origin()) {
      std::printf("%s\n", request.args.dump().c_str());
      std::fflush(stdout);
      responder.resolve(nullptr);
      return app.loop().exit(0);
    }
    shell::app_invoke_handler_entry(app, std::move(request), std::move(responder));
  });
  builder.setup([](platform::App& app) -> Status {
    platform::WindowOptions options;
    options.label = "main";
    options.url = app.app_url("frames.html");
    options.inner_size = {400, 300};
    if (auto window = app.backend().create_window(options); !window) return fail(window.error());
    return {};
  });
  auto app = builder.build(std::make_unique<platform::gtk::GtkBackend>(platform::LaunchOptions{}),
                           {"probe", "1.0.0", "test.quillo.frames"}, {});
  if (!app) {
    std::fprintf(stderr, "%s\n", app.error().c_str());
    return 1;
  }
  const std::string page = top_page(frames);
  (*app)->set_asset_resolver([page](std::string_view path) -> std::optional<platform::Asset> {
    if (path != "/frames.html") return std::nullopt;
    return platform::Asset{page, "text/html"};
  });
  return (*app)->run();
}
