/*
 * Reads typed arguments out of a command's request. The typed readers fetch the raw value through
 * value or optional_value, which both rest on lookup, then check its JSON type and wrap a mismatch
 * in the common failure text. Raw values are handed out as pointers into the request, which is
 * held by reference and must outlive both the reader and those pointers.
 */
#include "platform/core/command_args.h"

#include <limits>

#include "common/json_description.h"

namespace quillo::platform {
namespace {

// The library's integer test is true for unsigned numbers too, and its parser stores non-negative
// integers as unsigned, so the two forms are told apart here. 9223372036854775807 still fits; one
// more is reported as an invalid value. A fraction such as 1.5 fails as a wrong type, and so does
// 1.0, which is stored as a float.
Result<int64_t> to_integer(const nlohmann::json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
  if (value.is_number_unsigned() && value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return static_cast<int64_t>(value.get<uint64_t>());
  if (value.is_number_unsigned()) return fail("invalid value: integer `" + value.dump() + "`, expected i64");
  return fail(invalid_type_text(value, "i64"));
}

}  // namespace

// For key `path` of command `open`, a missing value reads: invalid args `path` for command `open`:
// command open missing required key path.
std::string CommandArgs::failure(const char* key, const std::string& reason) const {
  return "invalid args `" + std::string(key) + "` for command `" + request_.cmd + "`: " + reason;
}

Result<const nlohmann::json*> CommandArgs::lookup(const char* key) const {
  // Defects recorded for a key come first, so they fail optional arguments as well instead of
  // passing for absent ones.
  if (auto defect = request_.arg_defects.find(key); defect != request_.arg_defects.end())
    return fail(failure(key, defect->second));
  // When the arguments are not an object, each key counts as absent; this is no error in itself.
  if (!request_.args.is_object()) return nullptr;
  auto found = request_.args.find(key);
  return found == request_.args.end() ? nullptr : &*found;
}

// A null counts as present here. The typed readers then reject it as a type mismatch.
Result<const nlohmann::json*> CommandArgs::value(const char* key) const {
  const nlohmann::json* found = QUILLO_TRY(lookup(key));
  if (!found) return fail(failure(key, "command " + request_.cmd + " missing required key " + key));
  return found;
}

Result<const nlohmann::json*> CommandArgs::optional_value(const char* key) const {
  const nlohmann::json* found = QUILLO_TRY(lookup(key));
  // Merges absent and null into one answer, so the optional readers need a single test.
  if (!found || found->is_null()) return nullptr;
  return found;
}

Result<std::string> CommandArgs::text(const char* key) const {
  const nlohmann::json* found = QUILLO_TRY(value(key));
  if (!found->is_string()) return fail(failure(key, invalid_type_text(*found, "a string")));
  return found->get<std::string>();
}

Result<std::optional<std::string>> CommandArgs::optional_text(const char* key) const {
  const nlohmann::json* found = QUILLO_TRY(optional_value(key));
  if (!found) return std::optional<std::string>();
  if (!found->is_string()) return fail(failure(key, invalid_type_text(*found, "a string")));
  return found->get<std::string>();
}

Result<bool> CommandArgs::boolean(const char* key) const {
  const nlohmann::json* found = QUILLO_TRY(value(key));
  if (!found->is_boolean()) return fail(failure(key, invalid_type_text(*found, "a boolean")));
  return found->get<bool>();
}

Result<std::optional<bool>> CommandArgs::optional_boolean(const char* key) const {
  const nlohmann::json* found = QUILLO_TRY(optional_value(key));
  if (!found) return std::optional<bool>();
  if (!found->is_boolean()) return fail(failure(key, invalid_type_text(*found, "a boolean")));
  return found->get<bool>();
}

Result<int64_t> CommandArgs::integer(const char* key) const {
  const nlohmann::json* found = QUILLO_TRY(value(key));
  // Converted apart from the fetch, so that a bad number's reason can be wrapped with the key and
  // command; errors from value carry them already.
  auto number = to_integer(*found);
  if (!number) return fail(failure(key, number.error()));
  return *number;
}

Result<std::optional<int64_t>> CommandArgs::optional_integer(const char* key) const {
  const nlohmann::json* found = QUILLO_TRY(optional_value(key));
  if (!found) return std::optional<int64_t>();
  auto number = to_integer(*found);
  if (!number) return fail(failure(key, number.error()));
  return std::optional<int64_t>(*number);
}

Result<nlohmann::json> CommandArgs::optional_object(const char* key) const {
  const nlohmann::json* found = QUILLO_TRY(optional_value(key));
  if (!found) return nlohmann::json::object();
  if (!found->is_object()) return fail(failure(key, invalid_type_text(*found, "a map")));
  // Returns a copy, so unlike a raw value it does not depend on the request staying alive.
  return *found;
}

Result<Channel> CommandArgs::channel(App& app, const char* key) const {
  const nlohmann::json* found = QUILLO_TRY(value(key));
  // The app builds the channel for the window that sent the request; its error becomes the reason
  // in the failure text.
  auto channel = app.channel_from_arg(request_.window, *found);
  if (!channel) return fail(failure(key, channel.error()));
  return channel;
}

}  // namespace quillo::platform
