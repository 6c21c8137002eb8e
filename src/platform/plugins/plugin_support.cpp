/*
 * Runs a plugin's commands from its table and reads typed members out of an options object.
 * invoke() settles how a request is answered: by a result, by a body that answers later, or by a
 * rejection. The OptionReader getters build on raw() for lookup and on failure() for error texts,
 * so absent members and wrong types are treated alike in all of them.
 */
#include "platform/plugins/plugin_support.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/json_description.h"

namespace quillo::platform::plugins {

void TablePlugin::invoke(App& app, const InvokeRequest& request, std::string_view command, Responder responder) {
  // The immediate table is searched first, so it wins if a name stands in both. Its bodies only
  // return a result; the responder is used here on their behalf.
  if (auto found = commands_.sync.find(command); found != commands_.sync.end()) {
    auto result = found->second(app, request);
    if (!result) return responder.reject(std::move(result).error());
    return responder.resolve(std::move(*result));
  }
  // The responder moves into the body, which from then on has to give the answer itself.
  if (auto found = commands_.async.find(command); found != commands_.async.end())
    return found->second(app, request, std::move(responder));
  const auto& unavailable = commands_.unavailable;
  if (std::find(unavailable.begin(), unavailable.end(), command) != unavailable.end())
    return responder.reject(unavailable_text(request.cmd));
  responder.reject("Command " + request.cmd + " not found");
}

std::string unavailable_text(std::string_view cmd) {
  return "Command " + std::string(cmd) + " is not available in this build";
}

// ---- options ---------------------------------------------------------------------------

std::string OptionReader::failure(const char* member, const std::string& reason) const {
  return args_.failure(key_, "`" + std::string(member) + "`: " + reason);
}

const nlohmann::json* OptionReader::raw(const char* member) const {
  if (!options_.is_object()) return nullptr;
  auto found = options_.find(member);
  // Null counts as absent. The pointer leads into the caller's options object and is valid only as
  // long as that object is.
  return found == options_.end() || found->is_null() ? nullptr : &*found;
}

Result<std::optional<std::string>> OptionReader::text(const char* member) const {
  const nlohmann::json* value = raw(member);
  // Absence is a success holding an empty optional, so the caller picks the default; only a wrong
  // type fails.
  if (!value) return std::optional<std::string>();
  if (!value->is_string()) return fail(failure(member, invalid_type_text(*value, "a string")));
  return value->get<std::string>();
}

Result<std::optional<bool>> OptionReader::boolean(const char* member) const {
  const nlohmann::json* value = raw(member);
  if (!value) return std::optional<bool>();
  if (!value->is_boolean()) return fail(failure(member, invalid_type_text(*value, "a boolean")));
  return value->get<bool>();
}

Result<std::optional<double>> OptionReader::number(const char* member) const {
  const nlohmann::json* value = raw(member);
  if (!value) return std::optional<double>();
  if (!value->is_number()) return fail(failure(member, invalid_type_text(*value, "a number")));
  // Integers pass the type test too and are converted, so 3 is read as 3.0.
  const double number = value->get<double>();
  if (!std::isfinite(number)) return fail(failure(member, "expected a finite number"));
  return number;
}

}  // namespace quillo::platform::plugins
