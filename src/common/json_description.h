#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace quillo {

// How a JSON value is named in "invalid type: {}, expected {}": "null", "boolean `true`",
// "integer `5`", "floating point `1.0`", "string \"a\"", "sequence", "map".
std::string describe_json_value(const nlohmann::json& value);

// "invalid type: {described value}, expected {expected}"
std::string invalid_type_text(const nlohmann::json& value, const char* expected);

}  // namespace quillo
