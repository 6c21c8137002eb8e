/*
 * Checks the Content-Security-Policy that the front-end page carries and how it is widened when
 * the runtime configuration points at the local machine. The page comes from the path in
 * QUILLO_FRONTEND_INDEX and its policy is cut out as plain text, so the tests run against the real
 * page. A configuration text goes to loopback_sources_for, its verdict goes on to serve_asset, and
 * the served bytes are taken apart with the same text helpers. Further tests call admit_loopback,
 * apply_content_policy and decode_runtime_payload directly on small inputs.
 */
#include "context/content_policy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "context/app_context.h"
#include "context/asset_table.h"
#include "support/asset_fixture.h"

namespace quillo::context {
namespace {

// Binary mode keeps line endings as they are on disk, which the byte-for-byte comparisons below
// rely on. A file that cannot be opened yields an empty string, and the first test then stops at
// its check for an empty policy.
std::string read_page() {
  std::ifstream in(QUILLO_FRONTEND_INDEX, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The page's policy: the value of the Content-Security-Policy meta.
std::string policy_of(const std::string& html) {
  const auto marker = html.find("http-equiv=\"Content-Security-Policy\"");
  if (marker == std::string::npos) return {};
  // The search starts at the marker so that the content of an earlier meta is not taken; the
  // attribute therefore has to follow http-equiv. The 9 is the length of `content="`, which puts
  // the index on the first character of the value.
  const auto value = html.find("content=\"", marker) + 9;
  return html.substr(value, html.find('"', value) - value);
}

// One directive's text ("img-src 'self' ..."), without the separator.
std::string directive_of(const std::string& policy, std::string_view name) {
  std::istringstream in(policy);
  std::string directive;
  while (std::getline(in, directive, ';')) {
    // Pieces after the first begin with the blank that follows the semicolon. A piece of blanks
    // alone is erased whole, because find_first_not_of then returns npos.
    directive.erase(0, directive.find_first_not_of(' '));
    // The added blank makes the name match as a whole word: "img-src" does not match a directive
    // that merely begins with those letters. A directive without a source list is not found
    // either.
    if (directive.starts_with(std::string(name) + " ")) return directive;
  }
  return {};
}

TEST(ContentPolicy, PageCarriesTheReleasePolicy) {
  const std::string policy = policy_of(read_page());
  ASSERT_FALSE(policy.empty());
  // The page on disk must not name the local machine; those sources are added only while serving,
  // as the next test shows.
  EXPECT_EQ(policy.find("127.0.0.1"), std::string::npos) << policy;
  EXPECT_EQ(policy.find("localhost"), std::string::npos) << policy;
  EXPECT_EQ(directive_of(policy, "img-src"), "img-src 'self' app: data: blob: https:");
  EXPECT_EQ(directive_of(policy, "media-src"), "media-src 'self' app: data: blob: https:");
  EXPECT_EQ(directive_of(policy, "connect-src"), "connect-src 'self' app: https: wss:");
  // Embedded pages: https only; never the app's own origin, which the frame could not keep apart.
  EXPECT_EQ(directive_of(policy, "frame-src"), "frame-src https:");
}

TEST(ContentPolicy, FollowsTheRuntimeConfigurationsLines) {
  struct Case {
    const char* build;
    const char* config;
    LoopbackSources expected;
  };
  const Case cases[] = {
      {"stand-in", R"({"baseUrls":["http://127.0.0.1:18080"],"imSocketUrl":"ws://127.0.0.1:18080/im/socket"})",
       LoopbackSources::Admitted},
      {"loopback by name", R"({"baseUrls":["http://localhost:18080"]})", LoopbackSources::Admitted},
      {"other loopback address", R"({"baseUrls":["http://127.0.0.2:18080"]})", LoopbackSources::Admitted},
      {"IPv6 loopback", R"({"baseUrls":["http://[::1]:18080"]})", LoopbackSources::Admitted},
      {"mixed: one line of several", R"({"baseUrls":["https://api.example.com","http://127.0.0.1:18080"]})",
       LoopbackSources::Admitted},
      {"mixed: the socket only",
       R"({"baseUrls":["https://api.example.com"],"imSocketUrl":"ws://127.0.0.1:18080/im/socket"})",
       LoopbackSources::Admitted},
      {"release",
       R"({"baseUrls":["https://api.example.com","https://api2.example.com"],"imSocketUrl":"wss://im.example.com/im/socket"})",
       LoopbackSources::Refused},
      {"loopback-looking names", R"({"baseUrls":["https://127.0.0.1.example.com","https://localhost.example.com"]})",
       LoopbackSources::Refused},
      {"credentials are no host", R"({"baseUrls":["https://127.0.0.1@api.example.com"]})", LoopbackSources::Refused},
      {"private network", R"({"baseUrls":["http://10.0.0.5:8080"],"imSocketUrl":"ws://192.168.1.2/im"})",
       LoopbackSources::Refused},
      {"loopback outside the lines", R"({"baseUrls":["https://api.example.com"],"probe":"http://127.0.0.1/"})",
       LoopbackSources::Refused},
      {"no lines", R"({})", LoopbackSources::Refused},
      {"not a configuration", "http://127.0.0.1:18080", LoopbackSources::Refused},
      {"lines of the wrong type", R"({"baseUrls":"http://127.0.0.1:18080","imSocketUrl":["ws://127.0.0.1/"]})",
       LoopbackSources::Refused},
  };
  const std::string page = read_page();
  const std::string release = policy_of(page);
  // The script holds the same bytes as the page, so a rewrite that went by content instead of by
  // kind of file would show up in the last check of the loop.
  testing::AssetFixture files{{"/index.html", page}, {"/assets/app-X.js", page}};
  for (const auto& c : cases) {
    const LoopbackSources loopback = loopback_sources_for(c.config);
    EXPECT_EQ(loopback, c.expected) << c.build;
    // What the shell serves: the page itself and the fallback of an unknown path.
    for (const char* path : {"/", "/forgot-password"}) {
      const auto served = serve_asset(files.table(), path, loopback);
      ASSERT_TRUE(served) << c.build;
      const std::string policy = policy_of(served->bytes);
      // With Refused the bytes must be identical to the file, not merely equivalent. The checks
      // after this branch expect a widened policy, hence the continue.
      if (c.expected == LoopbackSources::Refused) {
        EXPECT_EQ(served->bytes, page) << c.build;
        EXPECT_EQ(policy.find("127.0.0.1"), std::string::npos) << c.build;
        EXPECT_EQ(policy.find("localhost"), std::string::npos) << c.build;
        continue;
      }
      // Expected values are built from the page's own directives plus the suffix, so a change of
      // the release policy needs no edit here. Only connect-src also gains the ws: sources.
      EXPECT_EQ(directive_of(policy, "img-src"),
                directive_of(release, "img-src") + " http://127.0.0.1:* http://localhost:*")
          << c.build;
      EXPECT_EQ(directive_of(policy, "media-src"),
                directive_of(release, "media-src") + " http://127.0.0.1:* http://localhost:*")
          << c.build;
      EXPECT_EQ(directive_of(policy, "frame-src"),
                directive_of(release, "frame-src") + " http://127.0.0.1:* http://localhost:*")
          << c.build;
      EXPECT_EQ(directive_of(policy, "connect-src"),
                directive_of(release, "connect-src") +
                    " http://127.0.0.1:* ws://127.0.0.1:* http://localhost:* ws://localhost:*")
          << c.build;
      for (const char* kept :
           {"default-src", "script-src", "style-src", "font-src", "worker-src", "object-src", "base-uri"})
        EXPECT_EQ(directive_of(policy, kept), directive_of(release, kept)) << c.build << " " << kept;
      // Only the policy's value changes.
      const auto value = page.find(release);
      // Rebuilds the expected page from the text before the old policy, the served policy, and the
      // text after the old one. Any other changed byte in the page breaks the equality.
      EXPECT_EQ(served->bytes, page.substr(0, value) + policy + page.substr(value + release.size())) << c.build;
    }
    // A script that happens to hold the same text is no page.
    EXPECT_EQ(serve_asset(files.table(), "/assets/app-X.js", loopback)->bytes, page) << c.build;
  }
}

TEST(ContentPolicy, AdmitsLoopbackInTheFetchDirectivesOnly) {
  EXPECT_EQ(admit_loopback("default-src 'self'; img-src https: ;connect-src 'self';media-src data:"),
            "default-src 'self'; img-src https: http://127.0.0.1:* http://localhost:* ;connect-src 'self' "
            "http://127.0.0.1:* ws://127.0.0.1:* http://localhost:* ws://localhost:*;media-src data: "
            "http://127.0.0.1:* http://localhost:*");
  EXPECT_EQ(admit_loopback("frame-src https:"), "frame-src https: http://127.0.0.1:* http://localhost:*");
  EXPECT_EQ(admit_loopback("script-src 'self'; object-src 'none'"), "script-src 'self'; object-src 'none'");
  EXPECT_EQ(admit_loopback(""), "");
}

TEST(ContentPolicy, PageWithoutPolicyStaysAsItIs) {
  // Three pages without a usable policy: no meta, a meta without content, and a content value
  // whose closing quote is absent. Even with Admitted each must come back unchanged.
  for (const char* html : {"<!doctype html><title>i</title>", "<meta http-equiv=\"Content-Security-Policy\">",
                           "<meta http-equiv=\"Content-Security-Policy\" content=\"img-src https:"})
    EXPECT_EQ(apply_content_policy(html, LoopbackSources::Admitted), html);
}

TEST(ContentPolicy, DecodesThePagesPayloads) {
  // Written by frontend/scripts/encode-runtime-config.mjs.
  EXPECT_EQ(decode_runtime_payload("47e28bc9de980952b0aa06596d912452921c60cc13e538be69eb7712a65a7263d9cd08ad520fe8d6"),
            R"({"baseUrls":["https://api.example.com"]})");
  // Blanks and line ends around the digits are ignored, and upper-case digits count the same. Ten
  // digits give five bytes: two for the first character and three for the second in UTF-8.
  EXPECT_EQ(decode_runtime_payload(" a38d07505d\n"), "\u00e9\u2713");
  EXPECT_EQ(decode_runtime_payload("A38D07505D"), "\u00e9\u2713");
  EXPECT_EQ(decode_runtime_payload(""), "");
  // Nine digits leave half a byte over, and `g` and `z` are not hexadecimal. Each is an error and
  // not a shortened result.
  for (const char* bad : {"a38d07505", "a38d07505g", "zz"}) EXPECT_FALSE(decode_runtime_payload(bad)) << bad;
}

TEST(ContentPolicy, TheBuildsPayloadIsAConfiguration) {
  // Uses the payload built into this very binary, so a build configured with an undecodable one
  // fails here. The check wants an object with at least one member, since the text must start with
  // a brace and a quote.
  auto json = decode_runtime_payload(build_settings().runtime_config_payload);
  ASSERT_TRUE(json) << json.error();
  EXPECT_TRUE(json->starts_with("{\"")) << *json;
}

}  // namespace
}  // namespace quillo::context
