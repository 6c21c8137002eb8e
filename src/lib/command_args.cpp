/*
 * Reads typed values out of the request's JSON arguments. Every typed getter goes through lookup,
 * directly for optional values and by way of required for the rest, then checks the JSON type
 * before converting, so a wrong type becomes a failure text and not an exception. The pointers
 * handed between these methods point into the request, which must outlive this object.
 */
#include "lib/command_args.h"

#include <limits>

#include "common/json_description.h"

namespace quillo {

std::string CommandArgs::failure(const char* key, const std::string& reason) const {
  return "invalid args `" + std::string(key) + "` for command `" + request_.cmd + "`: " + reason;
}

Result<const nlohmann::json*> CommandArgs::lookup(const char* key) const {
  // Recorded defects come first, so a defective key fails even when it is optional.
  if (auto defect = request_.arg_defects.find(key); defect != request_.arg_defects.end())
    return fail(failure(key, defect->second));
  // Arguments that are no object count as having no keys: optional values come back empty,
  // required ones fail as missing.
  if (!request_.args.is_object()) return nullptr;
  auto found = request_.args.find(key);
  return found == request_.args.end() ? nullptr : &*found;
}

Result<const nlohmann::json*> CommandArgs::required(const char* key) const {
  const nlohmann::json* value = QUILLO_TRY(lookup(key));
  if (!value) return fail(failure(key, "command " + request_.cmd + " missing required key " + key));
  return value;
}

Result<std::string> CommandArgs::text(const char* key) const {
  const nlohmann::json* value = QUILLO_TRY(required(key));
  // An explicit null passes required, since the key exists, and is refused here as a wrong type.
  if (!value->is_string()) return fail(failure(key, invalid_type_text(*value, "a string")));
  return value->get<std::string>();
}

Result<std::optional<std::string>> CommandArgs::optional_text(const char* key) const {
  const nlohmann::json* value = QUILLO_TRY(lookup(key));
  if (!value || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return fail(failure(key, invalid_type_text(*value, "a string")));
  return value->get<std::string>();
}

Result<bool> CommandArgs::boolean(const char* key) const {
  const nlohmann::json* value = QUILLO_TRY(required(key));
  if (!value->is_boolean()) return fail(failure(key, invalid_type_text(*value, "a boolean")));
  return value->get<bool>();
}

Result<std::optional<bool>> CommandArgs::optional_boolean(const char* key) const {
  const nlohmann::json* value = QUILLO_TRY(lookup(key));
  if (!value || value->is_null()) return std::optional<bool>();
  if (!value->is_boolean()) return fail(failure(key, invalid_type_text(*value, "a boolean")));
  return value->get<bool>();
}

Result<int64_t> CommandArgs::integer(const char* key) const {
  const nlohmann::json* value = QUILLO_TRY(required(key));
  // The JSON library also reports unsigned numbers as integers, hence the second test. -5 returns
  // here, 5 parsed from text is unsigned and goes through the range check below,
  // 9223372036854775808 is one too large and fails there, and 1.5 reaches the type failure at the
  // end.
  if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<int64_t>();
  if (value->is_number_unsigned()) {
    if (value->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      return static_cast<int64_t>(value->get<uint64_t>());
    return fail(failure(key, "invalid value: integer `" + value->dump() + "`, expected i64"));
  }
  return fail(failure(key, invalid_type_text(*value, "i64")));
}

Result<platform::Channel> CommandArgs::channel(platform::App& app, const char* key) const {
  const nlohmann::json* value = QUILLO_TRY(required(key));
  auto channel = app.channel_from_arg(request_.window, *value);
  if (!channel) return fail(failure(key, channel.error()));
  return channel;
}

}  // namespace quillo
