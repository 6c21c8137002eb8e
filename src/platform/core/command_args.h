#pragma once
// Decodes a command's arguments by key, for the shell's own commands and the
// built-in plugins alike. Every failure reads
// "invalid args `{key}` for command `{command}`: {reason}".
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "common/result.h"
#include "platform/core/app.h"
#include "platform/core/ipc.h"

namespace quillo::platform {

class CommandArgs {
 public:
  explicit CommandArgs(const InvokeRequest& request) : request_(request) {}

  // Required values: an absent key fails with the missing-key text, null with a
  // type mismatch. Optional values: absent and null both give nothing.
  Result<std::string> text(const char* key) const;
  Result<std::optional<std::string>> optional_text(const char* key) const;
  Result<bool> boolean(const char* key) const;
  Result<std::optional<bool>> optional_boolean(const char* key) const;
  Result<int64_t> integer(const char* key) const;
  Result<std::optional<int64_t>> optional_integer(const char* key) const;
  Result<Channel> channel(App& app, const char* key) const;
  // The raw value under a required key (it may be null).
  Result<const nlohmann::json*> value(const char* key) const;
  // The raw value, or nullptr when absent or null.
  Result<const nlohmann::json*> optional_value(const char* key) const;
  // An object under `key`; absent or null gives an empty object.
  Result<nlohmann::json> optional_object(const char* key) const;
  // A required value decoded by `decode`, whose error is the reason.
  template <class T>
  Result<T> record(const char* key, const std::function<Result<T>(const nlohmann::json&)>& decode) const {
    const nlohmann::json* raw = QUILLO_TRY(value(key));
    auto decoded = decode(*raw);
    if (!decoded) return fail(failure(key, decoded.error()));
    return decoded;
  }

  std::string failure(const char* key, const std::string& reason) const;

 private:
  // The value under `key` as sent (null included); absent gives nullptr.
  Result<const nlohmann::json*> lookup(const char* key) const;
  const InvokeRequest& request_;
};

}  // namespace quillo::platform
