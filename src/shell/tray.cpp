/*
 * Decodes the embedded PNG into the tray picture, builds the tray from it, and answers the tray's
 * events and two commands. Menu choices and clicks act on window "main" or the event loop, while
 * pointer movement is passed to the page as JSON. The tray's creation and the visibility command
 * share one decoded picture, kept in a static cell. Both commands find the tray by its id and
 * answer null when there is none.
 */
#include "shell/tray.h"

#include <png.h>

#include <mutex>

#include "context/app_context.h"
#include "context/generated_config.h"
#include "platform/core/command_args.h"
#include "shell/window_commands.h"

namespace quillo::shell {
namespace {

using platform::TrayEvent;

Result<platform::RgbaImage> decode_png(const unsigned char* bytes, std::size_t size) {
  // libpng needs the version set before the first call. That call reads only the header; the
  // wanted format must be set before the buffer is sized and the pixels are read.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes, size))
    return fail(std::string("decode tray icon failed: ") + image.message);
  image.format = PNG_FORMAT_RGBA;
  // RGBA takes four bytes per pixel, so a 64x64 icon needs 64 * 64 * 4 = 16384 bytes.
  platform::RgbaImage decoded{image.width, image.height, std::vector<uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return fail(std::string("decode tray icon failed: ") + image.message);
  }
  return decoded;
}

}  // namespace

Result<platform::RgbaImage> tray_icon_image() {
  // Filled by the first successful decoding; a failure leaves it empty for the next call.
  static std::mutex mutex;
  static std::optional<platform::RgbaImage> cell;
  std::lock_guard lock(mutex);
  // On a failed decoding QUILLO_TRY returns before the assignment, so the cell stays empty.
  if (!cell) cell = QUILLO_TRY(decode_png(context::generated::kTrayIconPng, sizeof context::generated::kTrayIconPng));
  return *cell;
}

std::string unread_tooltip(const std::string& name, int64_t count) {
  // Zero and negative counts give the bare name; 3 gives the name followed by " (3 条未读)".
  if (count < 1) return name;
  return name + " (" + std::to_string(count) + " 条未读)";
}

nlohmann::ordered_json tray_hover_payload_to_json(const char* phase, const platform::TrayRect& rect) {
  nlohmann::ordered_json json_rect;
  json_rect["x"] = rect.x;
  json_rect["y"] = rect.y;
  json_rect["width"] = rect.width;
  json_rect["height"] = rect.height;
  nlohmann::ordered_json payload;
  payload["phase"] = phase;
  payload["rect"] = std::move(json_rect);
  return payload;
}

void show_main_window(platform::App& app) {
  if (app.backend().find_window("main")) bring_window_to_front(app, "main");
}

void tray_menu_event_handler(platform::App& app, const std::string& item_id) {
  if (item_id == "show_main") return show_main_window(app);
  if (item_id == "quit_app") return app.loop().exit(0);
}

void tray_icon_event_handler(platform::App& app, const TrayEvent& event) {
  switch (event.kind) {
    case TrayEvent::Kind::Click:
      // Only the release counts: reacting to the press as well would bring the window up twice for
      // one click.
      if (event.button == TrayEvent::Button::Left && event.state == TrayEvent::ButtonState::Up) show_main_window(app);
      return;
    case TrayEvent::Kind::DoubleClick:
      return;
    case TrayEvent::Kind::Enter:
    // Move repeats the "enter" phase, so the page also gets the current rectangle while the
    // pointer stays over the icon.
    case TrayEvent::Kind::Move:
      return app.emit_to("main", "zq:tray-hover-state", tray_hover_payload_to_json("enter", event.rect));
    case TrayEvent::Kind::Leave:
      return app.emit_to("main", "zq:tray-hover-state", tray_hover_payload_to_json("leave", event.rect));
  }
}

Status create_main_tray(platform::App& app) {
  platform::TrayOptions options;
  options.id = kMainTrayId;
  options.tooltip = app.info().name;
  options.menu = {{"show_main", "显示主窗口", true}, platform::MenuItem::separator(), {"quit_app", "退出", true}};
  // A picture that cannot be decoded ends the function here, before any tray is created.
  options.image = QUILLO_TRY(tray_icon_image());
  options.menu_on_left_click = false;
  // Both handlers hold `app` by reference, so it must outlive the tray.
  options.on_menu = [&app](const std::string& item) { tray_menu_event_handler(app, item); };
  options.on_event = [&app](const TrayEvent& event) { tray_icon_event_handler(app, event); };
  QUILLO_TRY(app.backend().create_tray(std::move(options)));
  return {};
}

Result<nlohmann::ordered_json> set_main_tray_icon_visible(platform::App& app, const platform::InvokeRequest& request) {
  const bool visible = QUILLO_TRY(platform::CommandArgs(request).boolean("visible"));
  platform::Tray* tray = app.backend().find_tray(kMainTrayId);
  if (!tray) return nullptr;
  if (!visible) {
    // Hiding takes away the picture and keeps the tray, so a later call still finds it and can put
    // the picture back.
    tray->set_image(std::nullopt);
    return nullptr;
  }
  tray->set_image(QUILLO_TRY(tray_icon_image()));
  return nullptr;
}

Result<nlohmann::ordered_json> set_main_tray_unread_count(platform::App& app, const platform::InvokeRequest& request) {
  const int64_t count = QUILLO_TRY(platform::CommandArgs(request).integer("count"));
  platform::Tray* tray = app.backend().find_tray(kMainTrayId);
  if (!tray) return nullptr;
  tray->set_title(std::nullopt);
  tray->set_tooltip(unread_tooltip(app.info().name, count));
  return nullptr;
}

}  // namespace quillo::shell
