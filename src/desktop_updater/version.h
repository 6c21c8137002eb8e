#pragma once
// Release versions: Semantic Versioning 2.0.0 syntax, read with the texts the
// update check reports, and an order in which build metadata also counts.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quillo::desktop_updater {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // dot-separated pre-release identifiers; empty: none
  std::string build;  // dot-separated build identifiers; empty: none

  // MAJOR.MINOR.PATCH[-pre][+build]
  std::string to_string() const;
  bool operator==(const Version&) const = default;
};

// Reads a whole text as a version; errors read e.g. "unexpected character 'x'
// while parsing minor version number" or "empty string, expected a semver version".
Result<Version> parse_version(std::string_view text);

// The text without its leading "v" characters.
std::string_view strip_v_prefix(std::string_view text);

// Semantic-versioning precedence, then the build part: none ranks below any,
// identifiers compared in turn (numbers by value, then fewer leading zeros first).
std::strong_ordering compare_versions(const Version& a, const Version& b);

}  // namespace quillo::desktop_updater
