// The release manifest's two forms, its refusal texts, and the request address.
#include <gtest/gtest.h>

#include "common/strict_json.h"
#include "desktop_updater/checker.h"
#include "desktop_updater/manifest.h"

namespace quillo::desktop_updater {
namespace {

// Strict parsing reports repeated keys beside the value, and both go to the reader, which needs
// the list to refuse duplicates. The text must be well-formed JSON, since the refusals tested here
// belong to the manifest stage.
Result<ReleaseManifest> read(std::string_view text) {
  const auto parsed = parse_json_strict(text);
  EXPECT_TRUE(parsed) << text;
  return read_release_manifest(parsed->value, parsed->duplicates);
}

TEST(ReleaseManifest, BothForms) {
  // Leading v's are dropped from the version, even two of them, and the unknown fields extra and
  // other are ignored. The date is checked but kept as written, with its fraction and offset. The
  // address is normalised: scheme and host go to lower case and a/.. cancels out.
  const auto dynamic = read(R"({"version":"vv1.5.0-rc.1","notes":"修复","pub_date":"2026-01-02T03:04:05.123+08:00",
      "platforms":{"windows-x86_64":{"url":"HTTPS://Example.com/a/../q.exe","signature":"c2ln","extra":1}},"other":[1]})");
  ASSERT_TRUE(dynamic) << dynamic.error();
  EXPECT_EQ(dynamic->version.to_string(), "1.5.0-rc.1");
  EXPECT_EQ(dynamic->notes, "修复");
  EXPECT_EQ(dynamic->pub_date, "2026-01-02T03:04:05.123+08:00");
  ASSERT_TRUE(dynamic->platforms);
  EXPECT_EQ(dynamic->platforms->at("windows-x86_64").url.href(), "https://example.com/q.exe");
  EXPECT_EQ(dynamic->platforms->at("windows-x86_64").signature, "c2ln");

  // Here name stands in for version, and null counts as absent. With platforms null, the address
  // and signature are taken from the top level.
  const auto single =
      read(R"({"name":"1.5.0","notes":null,"pub_date":null,"platforms":null,"url":"https://h/p.exe","signature":"s"})");
  ASSERT_TRUE(single) << single.error();
  EXPECT_EQ(single->version.to_string(), "1.5.0");
  EXPECT_FALSE(single->notes);
  EXPECT_FALSE(single->platforms);
  EXPECT_EQ(single->url->href(), "https://h/p.exe");
  EXPECT_EQ(single->signature, "s");
}

TEST(ReleaseManifest, RefusalTexts) {
  // version and name are one field, so giving both is a duplicate even when the values agree. A
  // date needs a time and an offset: 2026-01-01T00:00:00 is reported as ending too early. When url
  // and signature are both absent, url is named first. A top-level url of the wrong type is
  // refused even though platforms is present, and duplicates are also caught inside a platform
  // entry.
  const std::pair<const char*, const char*> cases[] = {
      {R"([])", "invalid type: sequence, expected a release manifest object"},
      {R"({"notes":"x","url":"https://h/","signature":"s"})", "missing field `version`"},
      {R"({"version":"1.5.0","name":"1.5.0","url":"https://h/","signature":"s"})", "duplicate field `version`"},
      {R"({"version":"1.5.0","version":"1.6.0","url":"https://h/","signature":"s"})", "duplicate field `version`"},
      {R"({"version":150,"url":"https://h/","signature":"s"})", "invalid type: integer `150`, expected a string"},
      {R"({"version":"1.5","url":"https://h/","signature":"s"})",
       "unexpected end of input while parsing minor version number"},
      {R"({"version":"1.5.0","notes":5,"url":"https://h/","signature":"s"})",
       "invalid type: integer `5`, expected a string"},
      {R"({"version":"1.5.0","pub_date":"2026-13-01T00:00:00Z","url":"https://h/","signature":"s"})",
       "invalid value for `pub_date`: input is out of range"},
      {R"({"version":"1.5.0","pub_date":"2026-01-01","url":"https://h/","signature":"s"})",
       "invalid value for `pub_date`: premature end of input"},
      {R"({"version":"1.5.0","pub_date":"2026-01-01T00:00:00","url":"https://h/","signature":"s"})",
       "invalid value for `pub_date`: premature end of input"},
      {R"({"version":"1.5.0","pub_date":"2026-01-01T00:00:00Zx","url":"https://h/","signature":"s"})",
       "invalid value for `pub_date`: trailing input"},
      {R"({"version":"1.5.0","pub_date":"yesterday","url":"https://h/","signature":"s"})",
       "invalid value for `pub_date`: input contains invalid characters"},
      {R"({"version":"1.5.0"})", "the `url` field was not set on the updater response"},
      {R"({"version":"1.5.0","platforms":null,"url":"https://h/"})",
       "the `signature` field was not set on the updater response"},
      {R"({"version":"1.5.0","url":"not a url","signature":"s"})", "relative URL without a base"},
      {R"({"version":"1.5.0","platforms":{},"url":7})", "invalid type: integer `7`, expected a string"},
      {R"({"version":"1.5.0","platforms":[]})", "invalid type: sequence, expected a map"},
      {R"({"version":"1.5.0","platforms":{"windows-x86_64":{"url":"https://h/"}}})", "missing field `signature`"},
      {R"({"version":"1.5.0","platforms":{"windows-x86_64":{"signature":"s"}}})", "missing field `url`"},
      {R"({"version":"1.5.0","platforms":{"windows-x86_64":"https://h/"}})",
       "invalid type: string \"https://h/\", expected a platform entry object"},
      {R"({"version":"1.5.0","platforms":{"w":{"url":"https://h/","url":"https://i/","signature":"s"}}})",
       "duplicate field `url`"},
  };
  for (const auto& [text, error] : cases) {
    // The result must be an error before error() is read, so a manifest accepted by mistake ends
    // the test at this case and prints its text.
    const auto manifest = read(text);
    ASSERT_FALSE(manifest) << text;
    EXPECT_EQ(manifest.error(), error) << text;
  }
  // The lenient edge of the date rules: lower-case t and z, a leap second of 60, and 29 February,
  // which exists because 2024 is a leap year.
  EXPECT_TRUE(read(R"({"version":"1.5.0","pub_date":"2024-02-29t23:59:60z","url":"https://h/","signature":"s"})"));
}

TEST(ReleaseManifest, RequestAddressFillsThePlaceholders) {
  UpdateChecker checker;
  // The version is the one value set here. The windows, x86_64 and nsis expected below come from
  // the checker's own defaults.
  checker.current_version = parse_version("1.4.3").value();
  // The checker is captured by reference, so the changes made to it further down show up in later
  // calls. The endpoint is parsed before expansion, which means placeholders have to survive
  // parsing in the path, query and fragment.
  const auto expand = [&](const char* endpoint) { return expand_endpoint(url::parse_url(endpoint).value(), checker); };
  EXPECT_EQ(expand("https://u.example/update/{{target}}/{{arch}}/{{current_version}}"),
            "https://u.example/update/windows/x86_64/1.4.3");
  EXPECT_EQ(expand("https://u.example/q?v={{current_version}}&k={{bundle_type}}#{{arch}}"),
            "https://u.example/q?v=1.4.3&k=nsis#x86_64");
  // Without placeholders the address is still normalised: the default port 443 disappears, and
  // /a/./b/../latest.json shrinks to /a/latest.json.
  EXPECT_EQ(expand("HTTPS://U.example:443/a/./b/../latest.json"), "https://u.example/a/latest.json");
  // The plus sign of the build part is percent-encoded as %2B when it is filled in. With no
  // package kind set, the placeholder becomes unknown instead of staying empty.
  checker.current_version = parse_version("1.4.3+7").value();
  checker.package_kind.reset();
  EXPECT_EQ(expand("https://u.example/{{current_version}}/{{bundle_type}}"), "https://u.example/1.4.3%2B7/unknown");
}

}  // namespace
}  // namespace quillo::desktop_updater
