// desktop_update_check and desktop_update_install as the dispatcher runs them,
// against an HTTPS release server on loopback, with packages signed at test time.
#include <gtest/gtest.h>

#include <numeric>

#include "common/base64.h"
#include "common/log.h"
#include "desktop_updater/minisign.h"
#include "desktop_updater/update_commands.h"
#include "updater_fixture.h"

namespace quillo::desktop_updater {
namespace {

using nlohmann::json;
using quillo::testing::TlsRoute;
using quillo::testing::TlsServer;
using testing::MinisignKey;

// The rejection of an install when no update is held.
const std::string kNoUpdate = "没有可安装的更新，请重新检查";

// A release manifest with a single platform entry, under `key`. Notes left at the default become a
// JSON null, not a missing member.
json manifest(const std::string& version, const std::string& url, const std::string& signature, json notes = nullptr,
              const std::string& key = "windows-x86_64") {
  return {{"version", version},
          {"notes", notes},
          {"pub_date", "2026-12-01T08:00:00Z"},
          {"platforms", {{key, {{"url", url}, {"signature", signature}}}}}};
}

// A 200 answer whose body is `body` in one piece.
TlsRoute json_route(const json& body) { return {200, {{"Content-Type", "application/json"}}, {body.dump()}}; }

class UpdateCommands : public testing::UpdaterApp {
 protected:
  // Takes JSON and not a string, so that a test can also pass a value of the wrong type, such as
  // the number 7.
  Result<nlohmann::ordered_json> check(const json& manifest_url) {
    return desktop_update_check(*app_, request("desktop_update_check", {{"manifestUrl", manifest_url}}));
  }
  // The rejection text of an install (an install that "succeeds" answers null).
  std::string install() {
    // The "answered " prefix keeps an unexpected success from matching any expected error text.
    auto answer = desktop_update_install(*app_, request("desktop_update_install", {{"onEvent", "__CHANNEL__:7"}}));
    return answer ? "answered " + answer->dump() : answer.error();
  }
  // Returns a copy of the held update, so a test can look at it without staying inside access().
  std::optional<AvailableUpdate> held() {
    return pending->access([](std::optional<AvailableUpdate>& update) { return update; }).value();
  }
  // Serves `package` at /pkg and a manifest of `version` for it, signed by `signer`.
  void publish(const std::string& package, const std::string& version = "1.5.0", const MinisignKey* signer = nullptr,
               TlsRoute package_route = {}) {
    // A route that brings its own pieces is served as it is; otherwise it gets the package. The
    // signature is made over `package` in both cases.
    if (package_route.pieces.empty()) package_route.pieces = {package};
    server.route("/pkg", std::move(package_route));
    // Without a signer the fixture's own key signs, the one whose public half the update settings
    // carry.
    server.route("/latest.json",
                 json_route(manifest(version, server.url("/pkg"), (signer ? *signer : key).sign(package))));
  }
  // Channel messages as texts, in order.
  std::vector<std::string> events() {
    // The messages add up over a whole test, so a test with several installs has to remember where
    // each began. Comparing the dumped texts also pins the order of the members.
    std::vector<std::string> texts;
    for (const auto& message : channel_messages()) texts.push_back(message.dump());
    return texts;
  }

  TlsServer server;
  // 2 + 300000 + 3 = 300005 bytes, the length that the install test expects to be announced. It
  // begins with "MZ", as Windows executables do; a package that starts as a shell script is
  // refused further down.
  const std::string package = "MZ" + std::string(300000, '\x33') + "end";
};

// The signature in this manifest was not made by any key, yet the check succeeds: it stores the
// text as it came, and verifying is left to the install.
TEST_F(UpdateCommands, NewerReleaseIsOfferedAndKept) {
  // The path is what the address template below must expand to: target windows, architecture
  // x86_64 and running version 1.4.3.
  server.route("/update/windows/x86_64/1.4.3",
               json_route(manifest("v1.5.0", "https://dl.example/q.exe", "c2ln", "修复了\"若干\"问题\n")));
  // The blanks and the line break around the address must be trimmed before it is used.
  const auto answer = check(" \t" + server.url("/update/{{target}}/{{arch}}/{{current_version}}") + "\n");
  ASSERT_TRUE(answer) << answer.error();
  // The leading "v" of the announced version is dropped in the answer, while the kept manifest
  // below still has "v1.5.0".
  EXPECT_EQ(answer->dump(), R"({"version":"1.5.0","notes":"修复了\"若干\"问题\n"})");

  const std::string head = server.last_request("/update/windows/x86_64/1.4.3");
  // The line breaks on both sides make this match one whole header line; for the user agent only
  // the beginning is fixed.
  EXPECT_NE(head.find("\r\nAccept: application/json\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nUser-Agent: quillo-updater/"), std::string::npos) << head;

  const auto update = held();
  ASSERT_TRUE(update);
  EXPECT_EQ(update->version, "1.5.0");
  EXPECT_EQ(update->current_version, "1.4.3");
  EXPECT_EQ(update->download_url.href(), "https://dl.example/q.exe");
  EXPECT_EQ(update->signature, "c2ln");
  EXPECT_EQ(update->target, "windows");
  EXPECT_EQ(update->pub_date, "2026-12-01T08:00:00Z");
  EXPECT_EQ(update->manifest_json["version"], "v1.5.0");
  EXPECT_EQ(update->settings.pubkey, key.pubkey_base64());
  EXPECT_FALSE(update->request_timeout);

  // The scheme may be written in capitals; the nsis entry wins over the plain key.
  json both = manifest("1.6.0", "https://dl.example/plain.exe", "s");
  // Both entries fit this platform, so the address that is held shows which one was taken.
  both["platforms"]["windows-x86_64-nsis"] = {{"url", "https://dl.example/nsis.exe"}, {"signature", "n"}};
  both["notes"] = nullptr;
  server.route("/both.json", json_route(both));
  std::string upper = server.url("/both.json");
  // Replaces the five letters of "https" and leaves the rest of the address alone.
  upper.replace(0, 5, "HTTPS");
  EXPECT_EQ(check(upper)->dump(), R"({"version":"1.6.0","notes":null})");
  EXPECT_EQ(held()->download_url.href(), "https://dl.example/nsis.exe");
}

TEST_F(UpdateCommands, EqualOrOlderAnswersNullAndEmptiesThePending) {
  server.route("/newer.json", json_route(manifest("1.5.0", "https://dl.example/q.exe", "s")));
  // The running version is 1.4.3. A "v" in front does not make a version newer, and 1.4.3-beta.1
  // is a pre-release, which semantic versioning orders before 1.4.3.
  for (const char* version : {"1.4.3", "v1.4.3", "1.4.2", "1.4.3-beta.1", "0.9.0"}) {
    // Each round fills the pending update first, so that finding it empty afterwards is the work
    // of the second check.
    ASSERT_TRUE(check(server.url("/newer.json")));
    ASSERT_TRUE(held());
    server.route("/same.json", json_route(manifest(version, "https://dl.example/q.exe", "s")));
    const auto answer = check(server.url("/same.json"));
    ASSERT_TRUE(answer) << version << ": " << answer.error();
    EXPECT_EQ(answer->dump(), "null") << version;
    EXPECT_FALSE(held()) << version;
  }
  // 204: no update, whatever the body would have been.
  ASSERT_TRUE(check(server.url("/newer.json")));
  // The 204 has no manifest to compare, and must still empty the pending update that the line
  // above put there.
  server.route("/none", {204, {}, {}});
  EXPECT_EQ(check(server.url("/none"))->dump(), "null");
  EXPECT_FALSE(held());
  EXPECT_EQ(install(), kNoUpdate);
}

// A check that fails must leave the earlier offer installable, unlike a check that finds nothing
// newer.
TEST_F(UpdateCommands, CheckFailuresKeepTheHeldUpdate) {
  server.route("/newer.json", json_route(manifest("1.5.0", "https://dl.example/q.exe", "s")));
  ASSERT_TRUE(check(server.url("/newer.json")));
  const std::string port = std::to_string(server.port());
  server.route("/missing", {404, {}, {"gone"}});
  server.route("/text", {200, {{"Content-Type", "text/plain"}}, {"hello"}});
  // Its version equals the running one, yet the expected answer is the platform error and not
  // null: a manifest without a fitting entry fails even when there is nothing newer to offer.
  server.route("/mac-only.json",
               json_route(manifest("1.4.3", "https://dl.example/q.dmg", "s", nullptr, "darwin-aarch64")));
  // An empty `platforms` object gives the fallback error, whereas a manifest without that member
  // is read as one with a top-level `url` and fails for lacking it.
  server.route("/empty-platforms.json", json_route(json{{"version", "1.5.0"}, {"platforms", json::object()}}));
  server.route("/no-url.json", json_route(json{{"version", "1.5.0"}}));
  // The first request is HTTPS and only the redirect leads to plain HTTP, so this covers the rule
  // for later hops and not the check of the given address.
  server.route("/downgrade", {302, {{"Location", "http://127.0.0.1:" + port + "/newer.json"}}, {}});
  const std::string fallback =
      "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]` were found "
      "in the response `platforms` object";
  struct Case {
    json url;
    std::string error;  // the whole text, or its beginning when it ends in "..."
  };
  // The addresses without a usable scheme or host come first, then a value of the wrong type, then
  // answers of the server and a connection that fails. An address of blanks alone gives the same
  // error as an empty one, since it is trimmed first.
  const Case cases[] = {
      {"http://127.0.0.1:" + port + "/newer.json", "更新地址必须是 HTTPS"},
      {"ftp://127.0.0.1/x", "更新地址必须是 HTTPS"},
      {"", "relative URL without a base"},
      {" \n ", "relative URL without a base"},
      {"https://", "empty host"},
      {"/latest.json", "relative URL without a base"},
      {7,
       "invalid args `manifestUrl` for command `desktop_update_check`: invalid type: integer `7`, expected a string"},
      {server.url("/missing"), "Could not fetch a valid release JSON from the remote"},
      {server.url("/text"), "error decoding response body..."},
      {server.url("/mac-only.json"), fallback},
      {server.url("/empty-platforms.json"), fallback},
      {server.url("/no-url.json"), "the `url` field was not set on the updater response"},
      {server.url("/downgrade"), "error following redirect for url (" + server.url("/downgrade") + ")..."},
      {"https://127.0.0.1:1/closed.json", "error sending request for url (https://127.0.0.1:1/closed.json)..."},
  };
  for (const auto& c : cases) {
    const auto answer = check(c.url);
    ASSERT_FALSE(answer) << c.url;
    if (c.error.ends_with("..."))
      EXPECT_TRUE(answer.error().starts_with(c.error.substr(0, c.error.size() - 3))) << answer.error();
    else
      EXPECT_EQ(answer.error(), c.error);
    // One held update serves all the cases, so a case that dropped it would show here under its
    // own address.
    EXPECT_TRUE(held()) << c.url;
  }
  EXPECT_EQ(server.requests("/newer.json"), 1);  // neither the http address nor the downgrade reached it

  // A missing argument has its own text, different from that of an argument with the wrong type.
  const auto missing = desktop_update_check(*app_, request("desktop_update_check", json::object()));
  EXPECT_EQ(missing.error(),
            "invalid args `manifestUrl` for command `desktop_update_check`: command desktop_update_check missing "
            "required key manifestUrl");
}

TEST_F(UpdateCommands, CheckWritesItsErrorRecords) {
  std::vector<std::string> records;
  // The sink keeps only records of level Error, so that warnings and notes cannot shift the
  // indexes used below.
  log::set_sink([&](log::Level level, std::string_view target, std::string_view message) {
    if (level == log::Level::Error) records.push_back(std::string(target) + ": " + std::string(message));
  });
  server.route("/missing", {500, {}, {"down"}});
  // "1.5" lacks its third number, so the JSON parses but the version does not.
  server.route("/bad.json", json_route(json{{"version", "1.5"}}));
  check(server.url("/missing"));
  check(server.url("/bad.json"));
  check("https://127.0.0.1:1/closed.json");
  // The sink refers to the local `records` and has to be removed before that goes. No fatal
  // assertion stands between setting and removing it, so the removal cannot be skipped.
  log::set_sink(nullptr);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], "updater: update endpoint did not respond with a successful status code");
  EXPECT_EQ(
      records[1],
      "updater: failed to deserialize update response: unexpected end of input while parsing minor version number");
  EXPECT_TRUE(records[2].starts_with(
      "updater: failed to check for updates: error sending request for url (https://127.0.0.1:1/closed.json)"))
      << records[2];
}

TEST_F(UpdateCommands, PoisonedStateFailsAfterTheExchange) {
  server.route("/newer.json", json_route(manifest("1.5.0", "https://dl.example/q.exe", "s")));
  ASSERT_TRUE(check(server.url("/newer.json")));
  // An exception thrown inside access() poisons the state, and it must still reach the caller.
  EXPECT_THROW(pending->access([](std::optional<AvailableUpdate>&) { throw std::runtime_error("task failed"); }),
               std::runtime_error);
  // The second check still sends its request and fails only when it comes to the state, which is
  // why the server counts two requests.
  EXPECT_EQ(check(server.url("/newer.json")).error(), kPoisonedLock);
  EXPECT_EQ(server.requests("/newer.json"), 2);
  // The install fails on the state before any download, hence no channel message.
  EXPECT_EQ(install(), kPoisonedLock);
  EXPECT_TRUE(events().empty());
}

TEST_F(UpdateCommands, InstallDownloadsVerifiesAndStartsTheVerifiedBytes) {
  publish(package);
  ASSERT_EQ(check(server.url("/latest.json"))->dump(), R"({"version":"1.5.0","notes":null})");
  // In this fixture even a complete install ends with this error; that the installer was started
  // shows in `launches` below.
  EXPECT_EQ(install(), platform::kInstallUnsupported);
  const auto messages = channel_messages();
  // At least one started, one progress and one finished. How many progress messages arrive depends
  // on how the body is split on the way, so only their sum is checked.
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(messages.front().dump(), R"({"event":"started","data":{"contentLength":300005}})");
  EXPECT_EQ(messages.back().dump(), R"({"event":"finished"})");
  std::uint64_t total = 0;
  // Starts after "started" and stops before "finished"; `i + 1 < size` avoids subtracting from an
  // unsigned size.
  for (std::size_t i = 1; i + 1 < messages.size(); ++i) {
    EXPECT_EQ(messages[i]["event"], "progress");
    total += messages[i]["data"]["chunkLength"].get<std::uint64_t>();
  }
  EXPECT_EQ(total, package.size());
  EXPECT_NE(server.last_request("/pkg").find("\r\nAccept: application/octet-stream\r\n"), std::string::npos);

  ASSERT_EQ(installer->launches.size(), 1u);
  EXPECT_EQ(installer->launches[0].kind, platform::InstallerKind::Nsis);
  EXPECT_EQ(installer->launches[0].installer.filename(), "奎洛-1.5.0-installer.exe");
  // The bytes handed to the installer are compared with the package itself, not just their number.
  EXPECT_EQ(installer->launches[0].bytes, package);
  EXPECT_EQ(installer->launches[0].mode, platform::InstallMode::Passive);
  // The update is gone: another install needs another check.
  EXPECT_FALSE(held());
  EXPECT_EQ(install(), kNoUpdate);
}

TEST_F(UpdateCommands, RefusedSignaturesStartNothing) {
  const MinisignKey other;
  std::string tampered = package;
  // Flips one bit in the filler, so the length and the leading "MZ" stay the same and only the
  // signature can tell.
  tampered[1000] ^= 0x20;
  struct Case {
    std::string name;
    std::function<void()> publish;
    std::string error;
  };
  // Every case lets the check succeed and changes what is served or signed, so the refusal has to
  // come from the install. The lambdas hold references to locals of this test and run while those
  // still live.
  const Case cases[] = {
      {"tampered package",
       [&] {
         publish(package);
         // Replaces the package after publishing, so the manifest keeps the signature of the
         // untouched one.
         server.route("/pkg", {200, {}, {tampered}});
       },
       "The signature verification failed"},
      {"another key", [&] { publish(package, "1.5.0", &other); },
       "The signature was created with a different key than the one provided"},
      {"edited trusted comment",
       [&] {
         publish(package);
         std::string text = decode_base64_strict(key.sign(package)).value();
         // 18 is the length of the searched text, its line break included, so the insertion lands
         // right at the start of the comment. The added version is the one offered; the refusal
         // therefore comes from the signature that covers the comment.
         text.insert(text.find("\ntrusted comment: ") + 18, "version:1.5.0\t");
         server.route("/latest.json", json_route(manifest("1.5.0", server.url("/pkg"), base64_encode(text))));
       },
       "The signature verification failed"},
      {"signed for another version",
       [&] {
         server.route("/pkg", {200, {}, {package}});
         // The signature itself is good for these bytes; only the version in its trusted comment,
         // 1.4.9, disagrees with the announced 1.5.0.
         server.route("/latest.json",
                      json_route(manifest("1.5.0", server.url("/pkg"), key.sign(package, true, "version:1.4.9"))));
       },
       "The update was signed for version 1.4.9 but the update endpoint announced version 1.5.0. The endpoint response "
       "may have been tampered with to force installing a different release."},
      {"not an installer", [&] { publish("#!/bin/sh\necho hi\n"); }, "invalid updater binary format"},
  };
  for (const auto& c : cases) {
    c.publish();
    ASSERT_TRUE(check(server.url("/latest.json"))) << c.name;
    EXPECT_EQ(install(), c.error) << c.name;
    EXPECT_EQ(events().back(), R"({"event":"finished"})") << c.name;  // the download had ended
    // A refused update is dropped as well, so trying again takes another check.
    EXPECT_FALSE(held()) << c.name;
  }
  EXPECT_TRUE(installer->launches.empty());
}

TEST_F(UpdateCommands, DownloadMessagesAndFailures) {
  // Short only where the stall is the point, so a loaded machine's slow handshake
  // never passes for one.
  constexpr auto kShortStall = std::chrono::milliseconds(500);
  // For the cases that do not stall, long enough that a slow machine does not end them early.
  constexpr auto kLongStall = std::chrono::seconds(30);
  const std::string small(512, 'q');
  struct Case {
    std::string name;
    TlsRoute route;
    std::vector<std::string> events;
    std::string error;  // the whole text, or its beginning when it ends in "..."
  };
  const std::string started512 = R"({"event":"started","data":{"contentLength":512}})";
  const std::string started_null = R"({"event":"started","data":{"contentLength":null}})";
  // The message for one chunk of `n` bytes; the expected lists below depend on pieces arriving as
  // they were sent.
  const auto progress = [](int n) {
    return R"({"event":"progress","data":{"chunkLength":)" + std::to_string(n) + "}}";
  };
  const std::string finished = R"({"event":"finished"})";
  const std::string refused = "The signature verification failed";
  // "started" comes with the first data: an empty body gives only "finished", and a stall after
  // the headers gives no message at all. A length of "+512" or " 512 " is announced as 512, and a
  // missing one as null. The download that is cut off announces 1300 bytes, delivers 200 + 100 and
  // never reports "finished". Status 299 downloads like 200, while 304, 404 and 599 fail before
  // any message.
  const Case cases[] = {
      {"three pieces, +512",
       {.pieces = {small.substr(0, 100), small.substr(100, 400), small.substr(500)}, .content_length = "+512"},
       {started512, progress(100), progress(400), progress(12), finished},
       refused},
      {"no length", {.pieces = {small}, .send_length = false}, {started_null, progress(512), finished}, refused},
      {"blanks around the length",
       {.pieces = {small}, .content_length = " 512 "},
       {started512, progress(512), finished},
       refused},
      {"negative length", {.pieces = {small}, .content_length = "-5"}, {}, "error sending request for url..."},
      // The client frames the body by the digits it could read; the announced size is unknown.
      {"letters", {.pieces = {small}, .content_length = "5x2"}, {started_null, progress(5), finished}, refused},
      {"beyond 64 bits",
       {.pieces = {small}, .content_length = "18446744073709551616"},
       {},
       "error decoding response body: response body is larger than 1073741824 bytes"},
      {"empty body", {.pieces = {""}}, {finished}, refused},
      {"404", {404, {}, {"gone"}}, {}, "`Download request failed with status: 404 Not Found`"},
      {"304", {304, {}, {}}, {}, "`Download request failed with status: 304 Not Modified`"},
      {"599", {599, {}, {"x"}}, {}, "`Download request failed with status: 599 <unknown status code>`"},
      {"299",
       {299, {}, {small}},
       {R"({"event":"started","data":{"contentLength":512}})", progress(512), finished},
       refused},
      {"cut off after two pieces",
       {.pieces = {small.substr(0, 200), small.substr(200, 100)}, .cut_off = true},
       {R"({"event":"started","data":{"contentLength":1300}})", progress(200), progress(100)},
       "error decoding response body..."},
      {"stalled",
       {.pieces = {small}, .stall_after_headers = std::chrono::seconds(10)},
       {},
       "error decoding response body: no data received for 500 ms"},
  };
  for (const auto& c : cases) {
    // Messages of earlier cases are still in the list, so the comparison below starts at this
    // index.
    const std::size_t before = events().size();
    // The stalled route waits 10 s, well past the short limit of 500 ms that its error text names.
    component->download_stall_timeout = c.route.stall_after_headers.count() > 0 ? kShortStall : kLongStall;
    server.route("/pkg", c.route);
    // Signed for other bytes: every download that completes is refused afterwards.
    server.route("/latest.json", json_route(manifest("1.5.0", server.url("/pkg"), key.sign("other bytes"))));
    ASSERT_TRUE(check(server.url("/latest.json"))) << c.name;
    const std::string error = install();
    if (c.error.ends_with("..."))
      EXPECT_TRUE(error.starts_with(c.error.substr(0, c.error.size() - 3))) << c.name << ": " << error;
    else
      EXPECT_EQ(error, c.error) << c.name;
    const auto all = events();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), c.events) << c.name;
  }
  EXPECT_TRUE(installer->launches.empty());
}

TEST_F(UpdateCommands, PackagesComeOverHttpsOnly) {
  server.route("/pkg", {200, {}, {package}});
  const std::string http_url = "http://127.0.0.1:" + std::to_string(server.port()) + "/pkg";
  server.route("/http.json", json_route(manifest("1.5.0", http_url, key.sign(package))));
  ASSERT_TRUE(check(server.url("/http.json")));
  // The check accepts a manifest with a plain HTTP package address; the install refuses it before
  // sending anything.
  EXPECT_EQ(install(), "builder error for url (" + http_url + "): URL scheme is not allowed");

  // Here the manifest's address is HTTPS and the redirect leads to HTTP, which must fail at the
  // hop.
  server.route("/hop", {302, {{"Location", http_url}}, {}});
  server.route("/hop.json", json_route(manifest("1.5.0", server.url("/hop"), key.sign(package))));
  ASSERT_TRUE(check(server.url("/hop.json")));
  EXPECT_TRUE(install().starts_with("error following redirect for url (" + server.url("/hop") + ")"));
  // Zero requests show that the package was not fetched over HTTP in either case, neither directly
  // nor through the redirect.
  EXPECT_EQ(server.requests("/pkg"), 0);
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(installer->launches.empty());
}

TEST_F(UpdateCommands, InstallArguments) {
  // The missing channel is reported although no update is held either, so the arguments are read
  // before the state.
  EXPECT_EQ(
      desktop_update_install(*app_, request("desktop_update_install", json::object())).error(),
      "invalid args `onEvent` for command `desktop_update_install`: command desktop_update_install missing required "
      "key onEvent");
  // With a channel given and no check before it, the install is rejected and the channel stays
  // silent.
  EXPECT_EQ(install(), kNoUpdate);
  EXPECT_TRUE(events().empty());
}

}  // namespace
}  // namespace quillo::desktop_updater
