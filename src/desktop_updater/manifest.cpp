/*
 * Reads a parsed JSON answer into a ReleaseManifest and rejects whatever does not fit.
 * read_release_manifest checks repeated fields first, then the version, the notes and date, the
 * per-platform entries and the top-level package fields, and returns the first failure as text.
 * Repeats arrive as a separate list of paths, because the JSON value itself no longer shows them.
 * A successful result has either a platforms map or both a top-level url and signature, which
 * check_for_update relies on.
 */
#include "desktop_updater/manifest.h"

#include <algorithm>

#include "common/json_description.h"

namespace quillo::desktop_updater {
namespace {

using Json = nlohmann::json;
using Paths = std::vector<std::vector<std::string>>;

bool repeated(const Paths& duplicates, const std::vector<std::string>& path) {
  // Paths match in full: {"platforms", "windows-x86_64", "url"} marks a repeat in that entry
  // alone, not one of the top-level url.
  return std::find(duplicates.begin(), duplicates.end(), path) != duplicates.end();
}

Result<std::string> string_value(const Json& value) {
  if (!value.is_string()) return fail(invalid_type_text(value, "a string"));
  return value.get<std::string>();
}

Result<std::optional<std::string>> optional_string(const Json& object, const char* key) {
  const auto it = object.find(key);
  // An explicit null counts as absent, while any other non-string value is an error.
  if (it == object.end() || it->is_null()) return std::nullopt;
  return QUILLO_TRY(string_value(*it));
}

Result<url::Url> url_value(const Json& value) {
  const std::string text = QUILLO_TRY(string_value(value));
  return url::parse_url(text);
}

Result<ReleaseManifestPlatform> read_platform(const Json& value, const std::string& key, const Paths& duplicates) {
  if (!value.is_object()) return fail(invalid_type_text(value, "a platform entry object"));
  // Only these two fields are tested, so a repeat of an unknown field in an entry does not reject
  // it.
  for (const char* field : {"url", "signature"})
    if (repeated(duplicates, {"platforms", key, field})) return fail(std::string("duplicate field `") + field + "`");
  const auto url = value.find("url");
  if (url == value.end()) return fail("missing field `url`");
  const auto signature = value.find("signature");
  if (signature == value.end()) return fail("missing field `signature`");
  // Braced initialisers are evaluated left to right, so a bad url is reported before a bad
  // signature.
  return ReleaseManifestPlatform{QUILLO_TRY(url_value(*url)), QUILLO_TRY(string_value(*signature))};
}

// Reads `digits` decimal digits at `at`; nothing when any is not a digit.
std::optional<int> digits_at(std::string_view text, std::size_t at, std::size_t digits) {
  if (at + digits > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

// Checks the form at fixed offsets first and the ranges last, so "2024-13-01T00:00:00Z" passes
// each field read and fails only as out of range. The date text is validated, not converted.
Status check_rfc3339(std::string_view text) {
  const auto field = [&](std::size_t at, std::size_t digits) -> Result<int> {
    if (at + digits > text.size()) {
      // Tells a cut-off number from a wrong character: "202" ends too early, while "20x" is
      // invalid although it is also too short.
      for (std::size_t i = at; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return fail("input contains invalid characters");
      return fail("premature end of input");
    }
    const auto value = digits_at(text, at, digits);
    if (!value) return fail("input contains invalid characters");
    return *value;
  };
  const auto separator = [&](std::size_t at, std::string_view allowed) -> Status {
    if (at >= text.size()) return fail("premature end of input");
    if (allowed.find(text[at]) == std::string_view::npos) return fail("input contains invalid characters");
    return {};
  };
  const int year = QUILLO_TRY(field(0, 4));
  QUILLO_TRY_STATUS(separator(4, "-"));
  const int month = QUILLO_TRY(field(5, 2));
  QUILLO_TRY_STATUS(separator(7, "-"));
  const int day = QUILLO_TRY(field(8, 2));
  QUILLO_TRY_STATUS(separator(10, "Tt "));
  const int hour = QUILLO_TRY(field(11, 2));
  QUILLO_TRY_STATUS(separator(13, ":"));
  const int minute = QUILLO_TRY(field(14, 2));
  QUILLO_TRY_STATUS(separator(16, ":"));
  const int second = QUILLO_TRY(field(17, 2));
  // The part up to the seconds, as in "2024-05-01T12:30:00", is always 19 characters long; only
  // the fraction and the offset vary.
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    const std::size_t start = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    // A dot needs at least one digit behind it. The number of digits is not limited.
    if (at == start)
      return at < text.size() ? fail("input contains invalid characters") : fail("premature end of input");
  }
  // Also guarantees that a character exists at this position before the next line reads it.
  QUILLO_TRY_STATUS(separator(at, "Zz+-"));
  int offset_hour = 0, offset_minute = 0;
  if (text[at] == 'Z' || text[at] == 'z') {
    ++at;
  } else {
    offset_hour = QUILLO_TRY(field(at + 1, 2));
    QUILLO_TRY_STATUS(separator(at + 3, ":"));
    offset_minute = QUILLO_TRY(field(at + 4, 2));
    // Steps over the sign, two digits, colon and two digits: "+02:00" starting at 19 leaves the
    // position at 25, which must be the end of the text.
    at += 6;
  }
  if (at != text.size()) return fail("trailing input");
  // By this rule 2024 and 2000 are leap years and 1900 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested before it indexes the table, and the order must stay that way. February
  // 2024 allows 28 + 1 = 29 days. A second of 60 is accepted for leap seconds, at any minute.
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] + (month == 2 && leap) || hour > 23 || minute > 59 ||
      second > 60 || offset_hour > 23 || offset_minute > 59)
    return fail("input is out of range");
  return {};
}

Result<ReleaseManifest> read_release_manifest(const Json& value, const Paths& duplicates) {
  if (!value.is_object()) return fail(invalid_type_text(value, "a release manifest object"));
  // A repeated "name" is reported as "version", the field it stands in for.
  for (const char* field : {"version", "name", "notes", "pub_date", "platforms", "url", "signature"})
    if (repeated(duplicates, {field}))
      return fail(std::string("duplicate field `") + (field == std::string_view("name") ? "version" : field) + "`");

  ReleaseManifest manifest;
  // "name" is accepted in place of "version", not beside it.
  const auto version = value.find("version");
  const auto name = value.find("name");
  if (version != value.end() && name != value.end()) return fail("duplicate field `version`");
  // May still be the end iterator when neither field exists, which the next line catches before it
  // is read.
  const auto version_value = version != value.end() ? version : name;
  if (version_value == value.end()) return fail("missing field `version`");
  const std::string version_text = QUILLO_TRY(string_value(*version_value));
  manifest.version = QUILLO_TRY(parse_version(strip_v_prefix(version_text)));

  manifest.notes = QUILLO_TRY(optional_string(value, "notes"));
  manifest.pub_date = QUILLO_TRY(optional_string(value, "pub_date"));
  if (manifest.pub_date)
    if (auto valid = check_rfc3339(*manifest.pub_date); !valid)
      return fail("invalid value for `pub_date`: " + valid.error());

  if (const auto platforms = value.find("platforms"); platforms != value.end() && !platforms->is_null()) {
    if (!platforms->is_object()) return fail(invalid_type_text(*platforms, "a map"));
    // Set even for an empty map, which is not the same as no map: the top-level url and signature
    // are then not required, and check_for_update finds no key in it.
    manifest.platforms.emplace();
    // Each entry is read, not just this platform's, so one malformed entry rejects the whole
    // manifest.
    for (const auto& [key, entry] : platforms->items())
      manifest.platforms->emplace(key, QUILLO_TRY(read_platform(entry, key, duplicates)));
  }
  // A top-level url is parsed even when platforms are given, so a bad one fails the manifest
  // although check_for_update would not use it.
  if (const auto url = value.find("url"); url != value.end() && !url->is_null())
    manifest.url = QUILLO_TRY(url_value(*url));
  manifest.signature = QUILLO_TRY(optional_string(value, "signature"));

  // Keeps the rule that lets check_for_update dereference both fields when there is no platforms
  // map.
  if (!manifest.platforms) {
    if (!manifest.url) return fail("the `url` field was not set on the updater response");
    if (!manifest.signature) return fail("the `signature` field was not set on the updater response");
  }
  return manifest;
}

}  // namespace quillo::desktop_updater
