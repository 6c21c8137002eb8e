// Candidate addresses, the fallback record, the page analysis, and whole fetches
// against a loopback server: redirects, failing candidates, blank, large, slow,
// binary and badly encoded pages.
#include <gtest/gtest.h>

#include <random>

#include "link_preview/fallback.h"
#include "link_preview/fetch.h"
#include "link_preview/page_preview.h"
#include "support/loopback_server.h"
#include "support/time_factor.h"

namespace quillo::link_preview {
namespace {

using namespace std::chrono_literals;
using quillo::testing::LoopbackRoute;
using quillo::testing::LoopbackServer;

// Follows a link preview from the typed text to the finished record. The first tests need no
// network: they check the candidate addresses, the record made from an address alone and the one
// made from a page. The rest run fetch_preview_meta_blocking against a loopback server with
// scripted routes, where a failed candidate leads to the next one and finally to the fallback
// record. Refused addresses are different: they end in an error and no record.
url::Url parsed(std::string_view text) {
  auto url = url::parse_url(text);
  EXPECT_TRUE(url) << text;
  // EXPECT does not stop the test, so a text that fails to parse goes on as a recognisable address
  // instead of an empty result being read.
  return url.value_or(url::parse_url("http://unparsed.test/").value());
}

// An error is folded into a list of one entry, so that good and bad inputs fit the same table.
std::vector<std::string> candidate_texts(std::string_view input) {
  const auto candidates = preview_candidates(input);
  if (!candidates) return {"error: " + candidates.error()};
  std::vector<std::string> texts;
  for (const auto& candidate : *candidates) texts.push_back(candidate.href());
  return texts;
}

TEST(PreviewCandidates, FromTheTypedText) {
  using List = std::vector<std::string>;
  const std::pair<std::string, List> cases[] = {
      {"", {"error: invalid url"}},
      {" \t\n\xE3\x80\x80", {"error: invalid url"}},
      {"example.com/a b", {"https://example.com/a%20b", "http://example.com/a%20b"}},
      {"127.0.0.1:8080/x", {"https://127.0.0.1:8080/x", "http://127.0.0.1:8080/x"}},
      {"localhost:8080", {"localhost:8080"}},  // scheme "localhost", no host
      {"https://example.com", {"https://example.com/", "http://example.com/"}},
      {"http://example.com", {"http://example.com/", "https://example.com/"}},
      {" https://example.com/p\n", {"https://example.com/p", "http://example.com/p"}},
      {"HTTPS://example.com/a", {"https://example.com/a", "https://example.com/a"}},
      {"https://a.com/?next=https://b.com", {"https://a.com/?next=https://b.com", "http://a.com/?next=https://b.com"}},
      {"ftp://example.com/f", {"ftp://example.com/f"}},
      {"foo://bar", {"foo://bar/"}},
      {"exa mple.com", {"error: invalid url"}},
      // Only the whole text is tried for a scheme; the templates then take it as it stands.
      {"http://exa mple.com/", {"https://http//exa%20mple.com/", "http://http//exa%20mple.com/"}},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(candidate_texts(input), expected) << input;
}

TEST(FallbackPreview, FromTheAddressAlone) {
  const std::pair<std::string, UrlPreviewMeta> cases[] = {
      {"http://user:pw@example.com:8080/a/b?q=1#f",
       {"http://user:pw@example.com:8080/a/b?q=1#f", "example.com", "example.com", "http://example.com/favicon.ico"}},
      {"https://[::1]:8443/", {"https://[::1]:8443/", "[::1]", "[::1]", "https://[::1]/favicon.ico"}},
      {"data:text/plain,hi",
       {"data:text/plain,hi", "data:text/plain,hi", "data:text/plain,hi", "data://data:text/plain,hi/favicon.ico"}},
      {"file:///tmp/x", {"file:///tmp/x", "网页链接", "点击打开链接", ""}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(fallback_preview_meta(parsed(text)), expected) << text;
}

TEST(PagePreview, FieldsAndTheirFallbacks) {
  // The directory in the path matters: "img/i.png" has to resolve to /dir/img/i.png and "/i.png"
  // to the root, which a page at the root could not tell apart.
  const std::string page_url = "https://example.com/dir/page.html";
  struct Case {
    const char* name;
    std::string page;
    UrlPreviewMeta expected;
  };
  const std::string icon = "https://example.com/favicon.ico";
  // Title and description each fall back step by step: the og: value, then the title element or
  // the named description, then the host. An icon has three outcomes: a link that resolves to http
  // or https is kept, a missing or unresolvable one gives /favicon.ico, and one that resolves to
  // another scheme gives nullopt. The scheme is judged after blanks are trimmed and case is
  // folded, as the " JavaScript:" row shows.
  const Case cases[] = {
      {"everything",
       R"(<meta property="og:title" content="OG"><title>Element</title><meta property="og:description" content="Desc">)"
       R"(<link rel="icon" href="/i.png">)",
       {page_url, "OG", "Desc", "https://example.com/i.png"}},
      {"empty og:title gives the title element",
       "<meta property='og:title' content=''><title> T </title>",
       {page_url, "T", "example.com", icon}},
      {"title over 200 characters gives the host",
       "<title>" + std::string(201, 't') + "</title>",
       {page_url, "example.com", "example.com", icon}},
      {"meta named description", "<meta name='description' content='Named'>", {page_url, "example.com", "Named", icon}},
      {"og:description wins",
       "<meta name='description' content='Named'><meta property='og:description' content='OG'>",
       {page_url, "example.com", "OG", icon}},
      {"relative icon",
       "<link rel='icon' href='img/i.png'>",
       {page_url, "example.com", "example.com", "https://example.com/dir/img/i.png"}},
      {"absolute icon as the parser writes it",
       "<link rel='icon' href='HTTPS://CDN.Example.com:443/i.png'>",
       {page_url, "example.com", "example.com", "https://cdn.example.com/i.png"}},
      {"icon entity decoded",
       "<link rel='icon' href='/i?a=1&amp;b=2'>",
       {page_url, "example.com", "example.com", "https://example.com/i?a=1&b=2"}},
      {"icon with blanks around",
       "<link rel='icon' href='  /i.png \n'>",
       {page_url, "example.com", "example.com", "https://example.com/i.png"}},
      {"href before rel", "<link href='/i.png' rel='icon'>", {page_url, "example.com", "example.com", icon}},
      {"unresolvable icon",
       "<link rel='icon' href='http://exa mple.com/i.png'>",
       {page_url, "example.com", "example.com", icon}},
      {"apple-touch-icon first",
       "<link rel='apple-touch-icon' href='/t.png'><link rel='icon' href='/i.png'>",
       {page_url, "example.com", "example.com", "https://example.com/t.png"}},
      {"scheme-relative icon",
       "<link rel='icon' href='//cdn.example.com/i.png'>",
       {page_url, "example.com", "example.com", "https://cdn.example.com/i.png"}},
      {"http icon on an https page",
       "<link rel='icon' href='http://cdn.example.com/i.png'>",
       {page_url, "example.com", "example.com", "http://cdn.example.com/i.png"}},
      // Only http and https icons are kept; a page naming another scheme gets none.
      {"javascript icon",
       "<link rel='icon' href='javascript:alert(document.cookie)'>",
       {page_url, "example.com", "example.com", std::nullopt}},
      {"javascript icon in capitals with blanks",
       "<link rel='icon' href=' JavaScript:alert(1)'>",
       {page_url, "example.com", "example.com", std::nullopt}},
      {"file icon",
       "<link rel='icon' href='file:///etc/passwd'>",
       {page_url, "example.com", "example.com", std::nullopt}},
      {"data icon",
       "<link rel='icon' href='data:image/svg+xml,%3Csvg/%3E'>",
       {page_url, "example.com", "example.com", std::nullopt}},
      {"ftp icon",
       "<link rel='icon' href='ftp://example.com/i.png'>",
       {page_url, "example.com", "example.com", std::nullopt}},
      {"custom scheme icon",
       "<link rel='icon' href='quillo-app://open'>",
       {page_url, "example.com", "example.com", std::nullopt}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(preview_meta_from_page(c.page, parsed(page_url), page_url), c.expected) << c.name;

  // Without a host the typed address stands in; with an empty one the fixed texts do.
  EXPECT_EQ(preview_meta_from_page("<p>x</p>", parsed("data:text/html,x"), " data:text/html,x "),
            (UrlPreviewMeta{"data:text/html,x", "data:text/html,x", "data:text/html,x",
                            "data://data:text/html,x/favicon.ico"}));
  EXPECT_EQ(preview_meta_from_page("<p>x</p>", parsed("file:///x"), "file:///x"),
            (UrlPreviewMeta{"file:///x", "网页链接", "点击打开链接", ""}));
}

// Short limits keep the slow cases quick; the page size is the real one. Pages that
// should be read get the machine's time; the slow ones keep the short limit, their
// fallback being the point.
const PreviewFetchLimits kQuick{.timeout = quillo::testing::scaled(600ms)};
const PreviewFetchLimits kShort{.timeout = 600ms};

// The icon path differs from the fallback's /favicon.ico, so a test can tell from the icon alone
// whether the page was read.
std::string page(std::string_view title) {
  return "<!doctype html><html><head><meta charset='utf-8'><title>" + std::string(title) +
         "</title><link rel='icon' href='/static/icon.png'></head><body>hello</body></html>";
}

TEST(PreviewFetch, PageReadAfterRedirects) {
  LoopbackServer server;
  // The first redirect is relative and the second absolute, so both forms of Location are
  // followed.
  server.route("/start", {302, {{"Location", "/moved"}}, ""});
  server.route("/moved", {301, {{"Location", server.url("/final/page")}}, ""});
  // "icon.png" must come out as /final/icon.png, which holds only if links are resolved against
  // the last address and not the typed one.
  server.route("/final/page", {200,
                               {{"Content-Type", "text/html"}},
                               R"(<meta property="og:title" content="Quillo &amp; Friends">)"
                               R"(<meta name="description" content="  预约
                               陪玩  "><link rel="icon" href="icon.png">)"});
  const auto meta = fetch_preview_meta_blocking("  " + server.url("/start") + "\n", kQuick);
  ASSERT_TRUE(meta) << meta.error();
  EXPECT_EQ(*meta, (UrlPreviewMeta{server.url("/final/page"), "Quillo & Friends", "预约 陪玩",
                                   server.url("/final/icon.png")}));

  // The fixed headers, in their order, and curl's own Accept not besides them.
  const std::string request = server.last_request("/final/page");
  // One search string covers all the headers, so it checks their order and that nothing stands
  // between them, not just their presence.
  EXPECT_NE(request.find("\r\nuser-agent: Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 "
                         "(KHTML, like Gecko) Version/17.0 Mobile/15E148 Safari/604.1\r\n"
                         "accept: text/html,application/xhtml+xml\r\n"
                         "accept-language: zh-CN,zh;q=0.9,en;q=0.6\r\n"
                         "cache-control: no-cache\r\n"),
            std::string::npos)
      << request;
  EXPECT_EQ(request.find("Accept: */*"), std::string::npos) << request;
}

TEST(PreviewFetch, FiveRedirectsFollowedNotSix) {
  LoopbackServer server;
  // Each hop points to the next, from /hop0 up to /hop6. Starting at /hop1 takes five redirects to
  // reach the page, starting at /hop0 takes six.
  for (int i = 0; i < 6; ++i)
    server.route("/hop" + std::to_string(i), {302, {{"Location", "/hop" + std::to_string(i + 1)}}, ""});
  server.route("/hop6", {200, {}, page("End")});
  const auto five = fetch_preview_meta_blocking(server.url("/hop1"), kQuick);
  ASSERT_TRUE(five) << five.error();
  EXPECT_EQ(five->title, "End");
  // Six fail; the https candidate fails too, so the typed address makes the record.
  const auto six = fetch_preview_meta_blocking(server.url("/hop0"), kQuick);
  ASSERT_TRUE(six) << six.error();
  // The record keeps the typed address and not the hop where the chain stopped. Its icon has no
  // port because the fallback builds it from the host alone.
  EXPECT_EQ(*six, (UrlPreviewMeta{server.url("/hop0"), "127.0.0.1", "127.0.0.1", "http://127.0.0.1/favicon.ico"}));
}

TEST(PreviewFetch, TheOtherSchemeWhenTheFirstFails) {
  LoopbackServer server;
  server.route("/page", {200, {}, page("Second")});
  const std::string host_and_path = server.url("/page").substr(std::string("http://").size());
  // Both inputs try https first, the bare one because it has no scheme. The server speaks plain
  // HTTP, so the TLS handshake fails and the http candidate supplies the page.
  for (const std::string& input : {"https://" + host_and_path, host_and_path}) {
    const auto meta = fetch_preview_meta_blocking(input, kQuick);
    ASSERT_TRUE(meta) << meta.error();
    EXPECT_EQ(meta->href, server.url("/page")) << input;
    EXPECT_EQ(meta->title, "Second") << input;
  }
}

TEST(PreviewFetch, ErrorStatusBlankBodyAndUnreachable) {
  LoopbackServer server;
  // The error page has a title of its own, so a record titled with the host shows that a 404
  // counts as a failed candidate and its body is not used.
  server.route("/missing", {404, {}, page("Not found page")});
  server.route("/to-blank", {302, {{"Location", "/blank"}}, ""});
  server.route("/blank", {200, {}, " \r\n\t "});

  // Capitals hold no "http://", so the same address is asked twice.
  const std::string missing = server.url("/missing");
  // Only the first four letters change, from "http" to "HTTP". The parser lowers them again, so
  // both candidates are the same address, hence the count of two requests below.
  const auto twice = fetch_preview_meta_blocking("HTTP" + missing.substr(4), kQuick);
  ASSERT_TRUE(twice) << twice.error();
  EXPECT_EQ(*twice, (UrlPreviewMeta{missing, "127.0.0.1", "127.0.0.1", "http://127.0.0.1/favicon.ico"}));
  EXPECT_EQ(server.requests("/missing"), 2);

  // A blank page moved the page address to where it was read.
  const auto blank = fetch_preview_meta_blocking(server.url("/to-blank"), kQuick);
  ASSERT_TRUE(blank) << blank.error();
  // The content falls back, but the address is still the one after the redirect, unlike the failed
  // chain of six hops, which keeps the typed one.
  EXPECT_EQ(blank->href, server.url("/blank"));

  // Starting and stopping a server gives a port that was free a moment ago and has no listener
  // now. The address is taken before the stop and returned by value, so it outlives the server.
  const std::string closed = [] {
    LoopbackServer gone;
    std::string url = gone.url("/x");
    gone.stop();
    return url;
  }();
  // A refused connection still gives a record with the typed address; only text without any
  // address, as in the next check, is an error.
  EXPECT_EQ(fetch_preview_meta_blocking(closed, kQuick)->href, closed);
  EXPECT_EQ(fetch_preview_meta_blocking("\t ", kQuick).error(), "invalid url");
}

TEST(PreviewFetch, OnlyTheFirst200KiBAreSearched) {
  LoopbackServer server;
  const std::string head = "<html><head><meta property='og:description' content='Early'>";
  // Head and filler together end 10 bytes short of 204,800, so the limit cuts the page right after
  // "<title>Lat". The title never closes and the host takes its place, while the early description
  // is still found.
  std::string filler(204'800 - head.size() - 10, ' ');
  server.route("/late-title", {200, {}, head + filler + "<title>Late</title>"});
  // This body has no end, so the fetch has to stop reading by itself, and it must count reaching
  // the limit as success, or the title would be lost.
  server.route("/endless", {.body = page("Endless") + std::string(64 * 1024, 'x'), .repeat_body = true});
  server.route("/huge", {200, {}, page("Huge") + std::string(8 << 20, 'y')});

  const auto late = fetch_preview_meta_blocking(server.url("/late-title"), kQuick);
  ASSERT_TRUE(late) << late.error();
  EXPECT_EQ(late->title, "127.0.0.1");
  EXPECT_EQ(late->description, "Early");
  for (const char* path : {"/endless", "/huge"}) {
    const auto meta = fetch_preview_meta_blocking(server.url(path), kQuick);
    ASSERT_TRUE(meta) << meta.error();
    EXPECT_EQ(meta->title, path == std::string("/endless") ? "Endless" : "Huge");
    // The icon link stands after the title near the start of the page, so finding it shows that
    // the part before the limit was searched normally.
    EXPECT_EQ(meta->icon_url, server.url("/static/icon.png"));
  }
}

TEST(PreviewFetch, SlowPagesEndInTheFallback) {
  LoopbackServer server;
  // The stall of 5 s is far above the 600 ms of kShort. The gap has to stay wide, or the page
  // could arrive in time and the fallback would not be seen.
  server.route("/no-answer", {.body = page("Never"), .stall_before_headers = 5s});
  // Data keeps coming every 50 ms, so only a limit on the whole transfer ends this one, not a
  // limit on silence. The padding alone takes 2000 / 16 = 125 steps, over 6 s. In 600 ms about 12
  // steps or 192 bytes arrive, enough to hold the title, yet the record must be the fallback: a
  // page cut off by time is dropped, unlike one cut off by size.
  server.route("/drip", {.body = page("Drip") + std::string(2000, ' '), .drip_bytes = 16, .drip_interval = 50ms});
  for (const char* path : {"/no-answer", "/drip"}) {
    const auto meta = fetch_preview_meta_blocking(server.url(path), kShort);
    ASSERT_TRUE(meta) << meta.error();
    EXPECT_EQ(*meta, (UrlPreviewMeta{server.url(path), "127.0.0.1", "127.0.0.1", "http://127.0.0.1/favicon.ico"}))
        << path;
  }
}

TEST(PreviewFetch, BinaryAndBadlyEncodedPages) {
  LoopbackServer server;
  // "<title>你好</title>" in a legacy Chinese encoding, with an ASCII description.
  server.route("/gbk", {200,
                        {{"Content-Type", "text/html; charset=gbk"}},
                        "<title>\xC4\xE3\xBA\xC3</title><meta property='og:description' content='ascii ok'>"});
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(7);
  // At 300,000 bytes the body is longer than the 204,800 that are searched, so the cut falls
  // inside the noise as well.
  std::string binary(300'000, '\0');
  for (char& byte : binary) byte = static_cast<char>(random());
  server.route("/binary", {200, {{"Content-Type", "application/octet-stream"}}, binary});

  const auto gbk = fetch_preview_meta_blocking(server.url("/gbk"), kQuick);
  ASSERT_TRUE(gbk) << gbk.error();
  // The charset in the header is not applied: the four bytes are read as UTF-8 and become three
  // replacement characters. The ASCII description comes through unharmed.
  EXPECT_EQ(gbk->title, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(gbk->description, "ascii ok");

  const auto noise = fetch_preview_meta_blocking(server.url("/binary"), kQuick);
  ASSERT_TRUE(noise) << noise.error();
  EXPECT_EQ(noise->href, server.url("/binary"));
  EXPECT_EQ(noise->title, "127.0.0.1");
}

// With loopback refused, as in release builds: no byte reaches the server, whether
// the address names it, resolves to it or maps it into IPv6.
TEST(PreviewFetch, RefusedAddressesAreNeverContacted) {
  LoopbackServer server;
  server.route("/page", {200, {}, page("Inside")});
  // What remains is the port and path, such as ":8080/page", ready to follow a different spelling
  // of the same host.
  const std::string port_and_path = server.url("/page").substr(std::string("http://127.0.0.1").size());
  PreviewFetchLimits release = kQuick;
  // This is the only change from kQuick, with which the other tests do reach the loopback server,
  // so the refusal below comes from the filter.
  release.peers = net::PeerFilter::Public;
  for (const std::string host : {"127.0.0.1", "localhost", "[::ffff:127.0.0.1]"}) {
    const std::string url = "http://" + host + port_and_path;
    const auto meta = fetch_preview_meta_blocking(url, release);
    // A refusal is an error and not the fallback record that an unreachable server would give, so
    // the caller can tell the two apart.
    ASSERT_FALSE(meta) << url;
    // The address as the URL parser writes it ([::ffff:7f00:1] for the mapped one).
    EXPECT_TRUE(meta.error().starts_with("address not allowed for url (http://")) << meta.error();
    EXPECT_TRUE(meta.error().ends_with(" is not a public address (loopback)")) << meta.error();
  }
  // The list covers every path, so it would also show a request for something other than /page.
  EXPECT_TRUE(server.targets().empty());
}

// A redirect is checked like the first address: 0.0.0.0 would reach this machine.
TEST(PreviewFetch, RedirectToARefusedAddressIsNotFollowed) {
  LoopbackServer server;
  // Removing everything up to the colon leaves the bare port, so the redirect below names the very
  // port this server listens on. If it were followed, /inside could really answer.
  const std::string port = server.url("").substr(std::string("http://127.0.0.1:").size());
  server.route("/hop", {302, {{"Location", "http://0.0.0.0:" + port + "/inside"}}, ""});
  server.route("/inside", {200, {}, page("Inside")});
  // kQuick lets loopback through, or /hop could not answer, but that does not extend to the
  // unspecified address 0.0.0.0.
  const auto meta = fetch_preview_meta_blocking(server.url("/hop"), kQuick);
  ASSERT_FALSE(meta);
  // The message names the address that was asked for, /hop, and then the redirect's target as the
  // one refused. The https candidate does not replace this error with a fallback record.
  EXPECT_EQ(meta.error(),
            "address not allowed for url (" + server.url("/hop") + "): 0.0.0.0 is not a public address (unspecified)");
  EXPECT_EQ(server.requests("/inside"), 0);
}

}  // namespace
}  // namespace quillo::link_preview
