/*
 * Rejects each request it is given with a text naming the command; the entry function merely moves
 * its arguments on.
 */
#include "lib/commands.h"

namespace quillo {

void app_invoke_handler(platform::App&, platform::InvokeRequest request, platform::Responder responder) {
  responder.reject("Command " + request.cmd + " not found");
}

void app_invoke_handler_entry(platform::App& app, platform::InvokeRequest request, platform::Responder responder) {
  app_invoke_handler(app, std::move(request), std::move(responder));
}

}  // namespace quillo
