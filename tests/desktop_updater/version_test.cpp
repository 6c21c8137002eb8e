// Release versions: what is read, what is refused with which text, and the order.
#include <gtest/gtest.h>

#include "desktop_updater/version.h"

namespace quillo::desktop_updater {
namespace {

// Covers reading a version, the exact text of each refusal, and the order that decides which of
// two versions is newer. Parsing keeps pre-release and build as plain text without their "-" and
// "+", and to_string puts these back. Comparison works on parsed versions, so the order test
// relies on the parser accepting all its samples.
TEST(UpdaterVersion, ReadsSemanticVersions) {
  const auto version = parse_version("1.4.3-beta.1+build.007");
  ASSERT_TRUE(version) << version.error();
  EXPECT_EQ(version->major, 1u);
  EXPECT_EQ(version->minor, 4u);
  EXPECT_EQ(version->patch, 3u);
  EXPECT_EQ(version->pre, "beta.1");
  EXPECT_EQ(version->build, "build.007");
  EXPECT_EQ(version->to_string(), "1.4.3-beta.1+build.007");
  EXPECT_EQ(parse_version("18446744073709551615.0.0")->major, UINT64_MAX);
  // Every leading "v" goes, not just the first; one at the end stays.
  EXPECT_EQ(strip_v_prefix("vv1.5.0"), "1.5.0");
  EXPECT_EQ(strip_v_prefix("1.5.0v"), "1.5.0v");
}

TEST(UpdaterVersion, RefusalTexts) {
  // The message names the part being read when parsing stopped: "1.4" ends while the minor number
  // still awaits its dot, "1.4." already counts as patch. The number 18446744073709551616 is one
  // above the 64-bit maximum. A stray "é" is quoted as a whole character, not as its first byte.
  const std::pair<const char*, const char*> cases[] = {
      {"", "empty string, expected a semver version"},
      {"1", "unexpected end of input while parsing major version number"},
      {"1.4", "unexpected end of input while parsing minor version number"},
      {"1.4.", "unexpected end of input while parsing patch version number"},
      {"x.4.3", "unexpected character 'x' while parsing major version number"},
      {"1x.4.3", "unexpected character 'x' after major version number"},
      {"1.4.3 ", "unexpected character ' ' after patch version number"},
      {"1.4.3-beta!", "unexpected character '!' after pre-release identifier"},
      {"1.4.3+b'", "unexpected character '\\'' after build metadata"},
      {"1.04.3", "invalid leading zero in minor version number"},
      {"1.4.3-01", "invalid leading zero in pre-release identifier"},
      {"18446744073709551616.0.0", "value of major version number exceeds u64::MAX"},
      {"1.4.3-", "empty identifier segment in pre-release identifier"},
      {"1.4.3-a..b", "empty identifier segment in pre-release identifier"},
      {"1.4.3+", "empty identifier segment in build metadata"},
      {"1.4.3-é", "empty identifier segment in pre-release identifier"},
      {"1.4.3é", "unexpected character 'é' after patch version number"},
  };
  for (const auto& [text, error] : cases) {
    const auto version = parse_version(text);
    ASSERT_FALSE(version) << text;
    EXPECT_EQ(version.error(), error) << text;
  }
  // Build identifiers may keep leading zeros.
  EXPECT_TRUE(parse_version("1.4.3+007"));
}

TEST(UpdaterVersion, OrderCountsPreReleaseAndBuild) {
  // Each pair ascending.
  const std::pair<const char*, const char*> ascending[] = {
      {"1.4.3", "1.4.4"},
      {"1.4.3", "1.5.0"},
      {"1.9.9", "2.0.0"},
      {"1.4.3-beta.1", "1.4.3"},
      {"1.4.3-alpha", "1.4.3-alpha.1"},
      {"1.4.3-alpha.1", "1.4.3-alpha.beta"},
      {"1.4.3-beta.2", "1.4.3-beta.11"},
      {"1.4.3-rc.1", "1.4.3-rc.1+1"},
      {"1.4.3", "1.4.3+2"},
      {"1.4.3+2", "1.4.3+10"},
      {"1.4.3+1", "1.4.3+01"},
      {"1.4.3+9", "1.4.3+a"},
      {"1.4.3+a", "1.4.3+ab"},
      {"1.4.3+a", "1.4.3+a.0"},
      {"9.0.0", "10.0.0"},
  };
  for (const auto& [low, high] : ascending) {
    const auto a = parse_version(low).value(), b = parse_version(high).value();
    // Both directions are checked, so a comparison that ignores the order of its arguments cannot
    // pass.
    EXPECT_TRUE(compare_versions(a, b) < 0) << low << " < " << high;
    EXPECT_TRUE(compare_versions(b, a) > 0) << high << " > " << low;
  }
  const auto same = parse_version("1.4.3+01").value();
  EXPECT_TRUE(compare_versions(same, same) == 0);
}

}  // namespace
}  // namespace quillo::desktop_updater
