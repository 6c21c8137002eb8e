#pragma once
// JSON parsing that notices what a plain parse silently forgives: a member name
// that appears twice in one object (the plain parse keeps the last one).
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace quillo {

struct StrictJson {
  nlohmann::json value;
  // Each duplicate as the member names from the top down to the repeated one
  // (array positions are left out).
  std::vector<std::vector<std::string>> duplicates;
};

inline constexpr std::size_t kMaxJsonDepth = 128;

// Fails with the parser's description when the text is not JSON, and when arrays
// and objects nest deeper than kMaxJsonDepth.
Result<StrictJson> parse_json_strict(std::string_view text);

}  // namespace quillo
