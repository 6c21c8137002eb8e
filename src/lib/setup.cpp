#include "lib/setup.h"

#include "context/app_context.h"

namespace quillo {
namespace {
constexpr platform::Size kMainWindowSize{320, 530};
}

Status app_setup_hook(platform::App& app) {
  const auto& context = app.context<context::GeneratedAppContext>();
  platform::WindowOptions main;
  main.label = "main";
  main.url = app.app_url("index.html");
  main.title = context.config.product_name;
  main.inner_size = kMainWindowSize;
  main.min_size = kMainWindowSize;
  main.resizable = false;
  main.center = true;
  if (auto created = app.backend().create_window(main); !created) return fail(created.error());
  return {};
}

}  // namespace quillo
