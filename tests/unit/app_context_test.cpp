/*
 * Checks the application context built from compiled-in settings and a caller-supplied asset
 * table. build_app_context yields a context or an error, so the first test asserts success before
 * it reads configuration, package data, icon and assets from that one result. The other tests need
 * no context: they look at the build settings or feed text to two parsers, which give a value for
 * well-formed text and none for malformed text.
 */
#include <gtest/gtest.h>

#include "context/app_context.h"
#include "support/asset_fixture.h"

namespace quillo::context {
namespace {

TEST(AppContext, CompiledInConfiguration) {
  testing::AssetFixture files{{"/index.html", "<p>"}};
  auto context = build_app_context(files.table());
  ASSERT_TRUE(context) << context.error();
  const AppConfig& config = context->config;
  EXPECT_EQ(config.product_name, "奎洛");
  EXPECT_EQ(config.version, "1.4.3");
  EXPECT_EQ(config.identifier, "com.vellik.quillo.desktop");
  EXPECT_EQ(context->package.version, (SemanticVersion{1, 4, 3, ""}));
  EXPECT_EQ(context->package.name, "奎洛");
  EXPECT_EQ(context->package.description, "奎洛桌面端");
  EXPECT_EQ(context->package.short_name, "quillo");
  EXPECT_EQ(config.dev_url.host, "localhost");
  EXPECT_EQ(config.dev_url.port, 5173);
  EXPECT_EQ(config.dev_url.path, "/");
  EXPECT_EQ(config.frontend_dist, "../dist");
  EXPECT_EQ(config.bundle.icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                                      "icons/icon.ico"}));
  EXPECT_EQ(config.bundle.linux_package_release, "1");
  EXPECT_EQ(config.bundle.macos_minimum_system_version, "10.13");
  EXPECT_EQ(config.bundle.ios_minimum_system_version, "14.0");
  EXPECT_TRUE(config.security.csp.empty());

  // The plugin configuration holds only the updater, whose endpoints are empty.
  ASSERT_EQ(config.plugins.size(), 1u);
  const auto& updater = config.plugins.at("updater");
  EXPECT_TRUE(updater.at("endpoints").is_array() && updater.at("endpoints").empty());
  EXPECT_EQ(updater.at("windows").at("installMode"), "passive");
  EXPECT_EQ(updater.at("pubkey").get<std::string>().size(), 152u);
  EXPECT_EQ(updater.at("pubkey"), build_settings().updater_pubkey);

  // Counts the zero bytes: an icon of nothing but zeros has a count equal to its size. An empty
  // icon fails too, since 0 equals 0.
  EXPECT_NE(std::count(context->default_window_icon.begin(), context->default_window_icon.end(), 0),
            static_cast<long>(context->default_window_icon.size()));
  EXPECT_EQ(context->assets->get("/index.html"), "<p>");
}

TEST(AppContext, RuntimePayloadIsOneLineOfLettersAndDigits) {
  const std::string& payload = build_settings().runtime_config_payload;
  ASSERT_FALSE(payload.empty());
  // isalnum is undefined for negative values other than EOF, and a plain char may be negative,
  // hence the cast.
  for (char c : payload) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
}

TEST(AppContext, SemanticVersionParsing) {
  EXPECT_EQ(parse_semantic_version("10.0.2-beta.1"), (SemanticVersion{10, 0, 2, "beta.1"}));
  const char* ascending[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                             "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                             "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                             "1.4.3",       "1.10.0"};
  // Comparing neighbours is enough because the order is transitive. Numeric parts compare as
  // numbers: beta.2 comes before beta.11 and 1.4.3 before 1.10.0, where text order would say the
  // opposite.
  for (size_t i = 0; i + 1 < std::size(ascending); ++i)
    EXPECT_LT(*parse_semantic_version(ascending[i]), *parse_semantic_version(ascending[i + 1])) << ascending[i];
  for (const char* bad : {"", "1.4", "1.4.3.1", "1..3", "01.4.3", "a.b.c", "1.4.3x"})
    EXPECT_FALSE(parse_semantic_version(bad)) << bad;
}

TEST(AppContext, ServerAddressParsing) {
  // With no port or path given, https supplies 443 and the path becomes a slash.
  auto address = parse_server_address("https://example.test");
  ASSERT_TRUE(address);
  EXPECT_EQ(address->port, 443);
  EXPECT_EQ(address->path, "/");
  // In turn: no scheme separator, no host, a port above 65535, a port that is not a number.
  for (const char* bad : {"localhost:5173", "http://:80/", "http://h:99999/", "http://h:x/"})
    EXPECT_FALSE(parse_server_address(bad)) << bad;
}

}  // namespace
}  // namespace quillo::context
