#include "common/url.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace quillo::url {
namespace {

// --- the web-platform-tests table ---------------------------------------------------------

struct WptCase {
  std::string input;
  std::optional<std::string> base;
  bool failure = false;
  nlohmann::json expected;
};

std::vector<WptCase> load_wpt_cases() {
  std::ifstream file(std::string(QUILLO_TEST_DATA_DIR) + "/urltestdata.json");
  std::stringstream text;
  text << file.rdbuf();
  std::vector<WptCase> cases;
  for (const auto& entry : nlohmann::json::parse(text.str())) {
    if (!entry.is_object()) continue;  // comments
    WptCase c;
    c.input = entry.at("input").get<std::string>();
    if (!entry.at("base").is_null()) c.base = entry.at("base").get<std::string>();
    c.failure = entry.value("failure", false);
    c.expected = entry;
    cases.push_back(std::move(c));
  }
  return cases;
}

// The scheme the text starts with (lower case), "" for none; ends trimmed and
// tabs and newlines dropped first, as the parser does.
std::string leading_scheme(std::string_view text) {
  std::string clean;
  for (char c : text)
    if (c != '\t' && c != '\n' && c != '\r') clean += c;
  std::size_t i = 0;
  while (i < clean.size() && static_cast<unsigned char>(clean[i]) <= 0x20) ++i;
  std::string scheme;
  if (i >= clean.size() || !std::isalpha(static_cast<unsigned char>(clean[i]))) return "";
  for (; i < clean.size(); ++i) {
    const char c = clean[i];
    if (c == ':') return scheme;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return "";
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return "";
}

bool web_scheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

bool in_http_scope(const WptCase& c) {
  const std::string input_scheme = leading_scheme(c.input);
  return input_scheme.empty() || web_scheme(input_scheme) || (c.base && web_scheme(leading_scheme(*c.base)));
}

// Runs one case; returns "" when it passes, else what differed.
std::string run_case(const WptCase& c) {
  Result<Url> url = [&]() -> Result<Url> {
    if (!c.base) return parse_url(c.input);
    auto base = parse_url(*c.base);
    if (!base) return fail("base failed: " + base.error());
    return join_url(*base, c.input);
  }();
  if (c.failure) return url ? "parsed as " + url->href() + " but should fail" : "";
  if (!url) return "failed with \"" + url.error() + "\"";
  const std::string hostname(url->host().value_or(""));
  const std::string port = url->port() ? std::to_string(*url->port()) : "";
  const std::string query(url->query().value_or(""));
  const std::string fragment(url->fragment().value_or(""));
  const std::pair<const char*, std::string> got[] = {
      {"href", url->href()},
      {"protocol", std::string(url->scheme()) + ":"},
      {"username", std::string(url->username())},
      {"password", std::string(url->password())},
      {"hostname", hostname},
      {"host", port.empty() ? hostname : hostname + ":" + port},
      {"port", port},
      {"pathname", std::string(url->path())},
      {"search", query.empty() ? "" : "?" + query},
      {"hash", fragment.empty() ? "" : "#" + fragment},
  };
  std::string differences;
  for (const auto& [key, value] : got) {
    const std::string want = c.expected.at(key).get<std::string>();
    if (want != value) differences += std::string(key) + ": got \"" + value + "\", want \"" + want + "\"; ";
  }
  return differences;
}

std::string describe(const WptCase& c) {
  return "input \"" + c.input + "\" base " + (c.base ? "\"" + *c.base + "\"" : std::string("null"));
}

TEST(UrlWpt, EveryHttpHttpsAndSchemeLessCasePasses) {
  const auto cases = load_wpt_cases();
  ASSERT_GT(cases.size(), 800u);
  int run = 0, passed = 0;
  for (const auto& c : cases) {
    if (!in_http_scope(c)) continue;
    ++run;
    const std::string differences = run_case(c);
    EXPECT_EQ(differences, "") << describe(c);
    if (differences.empty()) ++passed;
  }
  std::printf("http, https and scheme-less: %d of %d pass\n", passed, run);
  EXPECT_GT(run, 500);
}

// Other schemes (file, ws, ftp, opaque paths, ...) are reported, not required.
TEST(UrlWpt, OtherSchemesAreCounted) {
  int run = 0, passed = 0;
  for (const auto& c : load_wpt_cases()) {
    if (in_http_scope(c)) continue;
    ++run;
    const std::string differences = run_case(c);
    if (differences.empty())
      ++passed;
    else if (std::getenv("QUILLO_URL_VERBOSE"))
      std::printf("  %s: %s\n", describe(c).c_str(), differences.c_str());
  }
  std::printf("other schemes: %d of %d pass\n", passed, run);
  RecordProperty("other_schemes_passed", passed);
  RecordProperty("other_schemes_run", run);
  EXPECT_GT(run, 0);
}

// --- error texts ------------------------------------------------------------------------------

TEST(UrlErrors, EachFailureCarriesItsText) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "relative URL without a base"},
      {" \t\n ", "relative URL without a base"},
      {"example.com/path", "relative URL without a base"},
      {"//example.com", "relative URL without a base"},
      {"http://", "empty host"},
      {"https://user@/x", "empty host"},
      {"http://:80/", "empty host"},
      {"http://xn--/", "invalid international domain name"},
      {"http://\xef\xb7\x90zyx.com", "invalid international domain name"},
      {"http://a.b.c.xn--pokxncvks", "invalid international domain name"},
      {"http://example.com:65536/", "invalid port number"},
      {"http://example.com:8a/", "invalid port number"},
      {"http://example.com:99999999999999999999/", "invalid port number"},
      {"http://256.0.0.1/", "invalid IPv4 address"},
      {"http://1.2.3.4.5/", "invalid IPv4 address"},
      {"http://0x100000000/", "invalid IPv4 address"},
      {"http://[::1/", "invalid IPv6 address"},
      {"http://[1:2:3:4:5:6:7:8:9]/", "invalid IPv6 address"},
      {"http://[::1.2.3.]/", "invalid IPv6 address"},
      {"http://exa mple.com/", "invalid domain character"},
      {"http://a%25b/", "invalid domain character"},
      {"http://a<b/", "invalid domain character"},
      {"http://\u00e9%3C/", "invalid domain character"},
      {"sc://a^b/", "invalid domain character"},
  };
  for (const auto& [input, text] : cases) {
    auto url = parse_url(input);
    ASSERT_FALSE(url) << input << " parsed as " << url->href();
    EXPECT_EQ(url.error(), text) << input;
  }
}

TEST(UrlErrors, RelativeAgainstAnOpaquePathBase) {
  auto base = parse_url("mailto:someone@example.com");
  ASSERT_TRUE(base);
  auto relative = join_url(*base, "other");
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error(), "relative URL with a cannot-be-a-base base");
  // A fragment alone still resolves.
  auto fragment = join_url(*base, "#top");
  ASSERT_TRUE(fragment);
  EXPECT_EQ(fragment->href(), "mailto:someone@example.com#top");
}

// Hosts the table above barely reaches: UTS #46 with hyphen rules off, symbols that
// IDNA2008 refuses, deviation characters kept (nontransitional), A-labels checked.
TEST(UrlHosts, InternationalDomainNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://-\u00e9.example/", "xn----bga.example"},
      {"http://\u00e9-/", "xn----9fa"},
      {"http://ab--\u00e9/", "xn--ab---epa"},
      {"http://B\u00fccher-.example/", "xn--bcher--3ya.example"},
      {"http://\u2603.net/", "xn--n3h.net"},
      {"http://XN--N3H.net/", "xn--n3h.net"},
      {"http://fa\u00df.de/", "xn--fa-hia.de"},
      {"http://fa\u00df\u2603/", "xn--fa-hia6419a"},
      {"http://a\u03c2\u2603/", "xn--a-ymb124x"},
      {"http://\u4f60\u597d\u3002\u4f60\u597d/", "xn--6qq79v.xn--6qq79v"},
      {"http://-x-.y--z.example/", "-x-.y--z.example"},
      {"http://\u00e9!/", "xn--!-9fa"},
  };
  for (const auto& [input, host] : cases) {
    auto url = parse_url(input);
    ASSERT_TRUE(url) << input << ": " << url.error();
    EXPECT_EQ(url->host(), host) << input;
  }
  // A 100-letter ASCII label is kept: DNS lengths are not the parser's business.
  const std::string long_label(100, 'a');
  EXPECT_EQ(parse_url("http://" + long_label + ".example/")->host(), long_label + ".example");

  for (const char* bad : {"http://xn--a/", "http://xn--zca-/", "http://\u0301a/", "http://-\u0301x\u0301-\u05d0/",
                          "http://a\u200db\u2603/"}) {
    auto url = parse_url(bad);
    ASSERT_FALSE(url) << bad << " parsed as " << url->href();
    EXPECT_EQ(url.error(), "invalid international domain name") << bad;
  }
}

// --- components and setters ---------------------------------------------------------------------

TEST(UrlComponents, PortsAndDefaults) {
  const struct {
    const char* input;
    std::optional<std::uint16_t> port, known;
  } cases[] = {
      {"https://a.example:443/", std::nullopt, 443},
      {"https://a.example:8443/", 8443, 8443},
      {"HTTP://A.EXAMPLE:0080/", std::nullopt, 80},
      {"ws://a/", std::nullopt, 80},
      {"ftp://a:21/", std::nullopt, 21},
      {"file:///x", std::nullopt, std::nullopt},
      {"foo://a:7/", 7, 7},
  };
  for (const auto& c : cases) {
    auto url = parse_url(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->port(), c.port) << c.input;
    EXPECT_EQ(url->port_or_known_default(), c.known) << c.input;
  }
}

TEST(UrlComponents, HostShapesAndOpaquePaths) {
  auto url = parse_url("HTTPS://User:Pa%20ss@EXAMPLE.com./a/../b?q=1#f");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "https://User:Pa%20ss@example.com./b?q=1#f");
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->username(), "User");
  EXPECT_EQ(url->password(), "Pa%20ss");
  EXPECT_EQ(url->host(), "example.com.");
  EXPECT_EQ(url->path(), "/b");
  EXPECT_EQ(url->query(), "q=1");
  EXPECT_EQ(url->fragment(), "f");
  EXPECT_TRUE(url->is_special());
  EXPECT_FALSE(url->has_opaque_path());

  auto mail = parse_url("mailto:x@y");
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->host(), std::nullopt);
  EXPECT_TRUE(mail->has_opaque_path());
  EXPECT_EQ(mail->path(), "x@y");

  auto file = parse_url("file:///C|/dir/../x");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->host(), "");
  EXPECT_EQ(file->href(), "file:///C:/x");

  auto v6 = parse_url("http://[0:0:1:0:0:0:0:1]:8080/");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host(), "[0:0:1::1]");

  // A host written as a host name that begins with a letter and a port parses as a scheme.
  auto scheme_like = parse_url("example.com:8080/path");
  ASSERT_TRUE(scheme_like);
  EXPECT_EQ(scheme_like->scheme(), "example.com");
  EXPECT_EQ(scheme_like->host(), std::nullopt);
}

TEST(UrlSetters, PathQueryAndFragment) {
  auto url = parse_url("https://example.com?x#y");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->path(), "/");
  url->set_path("/a b/./c/%2e%2E/d");
  EXPECT_EQ(url->href(), "https://example.com/a%20b/d?x#y");
  EXPECT_EQ(url->path(), "/a%20b/d");
  url->set_path("");
  EXPECT_EQ(url->href(), "https://example.com/?x#y");

  url->set_query("v=1.4.3+7 '");
  EXPECT_EQ(url->href(), "https://example.com/?v=1.4.3+7%20%27#y");
  url->set_query(std::nullopt);
  url->set_fragment("a b");
  EXPECT_EQ(url->href(), "https://example.com/#a%20b");
  url->set_fragment(std::nullopt);
  EXPECT_EQ(url->href(), "https://example.com/");
  EXPECT_EQ(parse_url(url->href())->href(), url->href());

  auto opaque = parse_url("mailto:x");
  ASSERT_TRUE(opaque);
  opaque->set_path("/y");
  EXPECT_EQ(opaque->href(), "mailto:x");

  // Without a host, a path starting "//" keeps "/." so it cannot turn into a host.
  auto hostless = parse_url("web+demo:/x");
  ASSERT_TRUE(hostless);
  hostless->set_path("//p");
  EXPECT_EQ(hostless->href(), "web+demo:/.//p");
  EXPECT_EQ(hostless->path(), "//p");
  EXPECT_EQ(parse_url(hostless->href())->href(), hostless->href());
}

TEST(UrlSetters, PlaceholdersInPathsArriveEncoded) {
  auto url = parse_url("https://releases.example/update/{{target}}/{{arch}}/{{current_version}}?v={{current_version}}");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(),
            "https://releases.example/update/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D"
            "?v={{current_version}}");
}

TEST(UrlJoin, ReferencesAgainstABase) {
  auto base = parse_url("https://example.com/dir/page.html?q#f");
  ASSERT_TRUE(base);
  const std::pair<const char*, const char*> cases[] = {
      {"/favicon.ico", "https://example.com/favicon.ico"},
      {"icon.png", "https://example.com/dir/icon.png"},
      {"../up.png", "https://example.com/up.png"},
      {"//cdn.example/x.png", "https://cdn.example/x.png"},
      {"?other", "https://example.com/dir/page.html?other"},
      {"", "https://example.com/dir/page.html?q"},
      {"http://Other.example:80/a", "http://other.example/a"},
      {"  \ticon.png\n ", "https://example.com/dir/icon.png"},
  };
  for (const auto& [input, href] : cases) {
    auto url = join_url(*base, input);
    ASSERT_TRUE(url) << input;
    EXPECT_EQ(url->href(), href) << input;
  }
}

}  // namespace
}  // namespace quillo::url
