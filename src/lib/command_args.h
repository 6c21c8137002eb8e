#pragma once
// Decodes a command's arguments by key. Every failure reads
// "invalid args `{key}` for command `{command}`: {reason}".
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "common/result.h"
#include "platform/app.h"
#include "platform/ipc.h"

namespace quillo {

class CommandArgs {
 public:
  explicit CommandArgs(const platform::InvokeRequest& request) : request_(request) {}

  Result<std::string> text(const char* key) const;
  Result<std::optional<std::string>> optional_text(const char* key) const;
  Result<bool> boolean(const char* key) const;
  Result<std::optional<bool>> optional_boolean(const char* key) const;
  Result<int64_t> integer(const char* key) const;
  Result<platform::Channel> channel(platform::App& app, const char* key) const;
  // A required value decoded by `decode`, whose error is the reason.
  template <class T>
  Result<T> record(const char* key, const std::function<Result<T>(const nlohmann::json&)>& decode) const {
    const nlohmann::json* value = QUILLO_TRY(required(key));
    auto decoded = decode(*value);
    if (!decoded) return fail(failure(key, decoded.error()));
    return decoded;
  }

  // The shared failure text.
  std::string failure(const char* key, const std::string& reason) const;

 private:
  // The value under `key`; absent gives nullptr. Defects of the key fail here.
  Result<const nlohmann::json*> lookup(const char* key) const;
  // The value under `key`; absent fails with the missing-key text.
  Result<const nlohmann::json*> required(const char* key) const;
  const platform::InvokeRequest& request_;
};


}  // namespace quillo
