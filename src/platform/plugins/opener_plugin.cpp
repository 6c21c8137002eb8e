#include <filesystem>

#include "platform/plugins/plugin_support.h"
#include "platform/plugins/plugins.h"

namespace quillo::platform::plugins {
namespace {

using Json = nlohmann::json;

// The desktop's own chooser of default handlers; it gets one argument, no shell.
constexpr const char* kDefaultHandler = "xdg-open";

}  // namespace

std::unique_ptr<Plugin> opener_plugin(UrlScope scope) {
  CommandTable table;
  table.sync = {
      {"open_url",
       [scope = std::move(scope)](App& app, const InvokeRequest& request) -> Result<Json> {
         const CommandArgs args(request);
         const std::string url = QUILLO_TRY(args.text("url"));
         // Only the default handler opens URLs here.
         if (QUILLO_TRY(args.optional_value("with")))
           return fail(args.failure("with", "a named program is not supported"));
         if (auto refusal = scope.refusal(url)) return fail(std::move(*refusal));
         QUILLO_TRY_STATUS(app.backend().processes().spawn(kDefaultHandler, {url}));
         return nullptr;
       }},
      {"reveal_item_in_dir",
       [](App& app, const InvokeRequest& request) -> Result<Json> {
         const CommandArgs args(request);
         const std::string path = QUILLO_TRY(args.text("path"));
         auto item = canonical_path(path, FinalLink::Keep);
         std::error_code error;
         if (!item || !std::filesystem::exists(std::filesystem::symlink_status(*item, error)))
           return fail("cannot reveal `" + path + "`: no such file or folder");
         // Opening the folder that holds the item is what every desktop supports.
         QUILLO_TRY_STATUS(app.backend().processes().spawn(kDefaultHandler, {item->parent_path().string()}));
         return nullptr;
       }},
  };
  return std::make_unique<TablePlugin>("opener", std::move(table));
}

}  // namespace quillo::platform::plugins
