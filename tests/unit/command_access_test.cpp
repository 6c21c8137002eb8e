// The permission tables of the framework commands and their scopes: the compiled-in
// data, the check order, the refusal texts and the canonical paths behind the
// file-system scope.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "platform/core/command_access.h"
#include "plugin_test_app.h"

namespace quillo::platform {
namespace {

// Shared by the table tests and the route tests, so both hold the same windows to the same rights.
const std::vector<std::string> kSevenLabels = {"main",
                                               "message-attention-popup",
                                               "modal-about",
                                               "modal-avatar-picker",
                                               "modal-forgot-password",
                                               "modal-profile-edit",
                                               "modal-settings"};

// Returns the part between the prefix and the bar: in "plugin:app|version" the bar is at 10 and
// the prefix is 7 long, which leaves the 3 characters "app". The key must start with the prefix
// and contain a bar.
std::string family_of(const std::string& key) {
  const auto bar = key.find('|');
  return key.substr(std::string("plugin:").size(), bar - std::string("plugin:").size());
}

// Loads the compiled-in tables afresh for each caller. EXPECT is used because the ASSERT macros
// return without a value and so do not compile in a function that returns one.
Permissions compiled() {
  auto permissions = Permissions::compiled_in();
  EXPECT_TRUE(permissions) << permissions.error();
  return std::move(*permissions);
}

TEST(PermissionTables, HoldFifteenFamiliesOf155Commands) {
  std::map<std::string, int> families;
  const auto keys = compiled().allowed_commands();
  for (const auto& key : keys) ++families[family_of(key)];
  // Comparing the whole map also catches a family that is new or gone. The counts add up to the
  // 155 checked below, so a command added to the tables has to be counted in both places.
  const std::map<std::string, int> expected = {{"app", 7},    {"dialog", 5},  {"event", 4},   {"fs", 17},
                                               {"image", 5},  {"log", 1},     {"menu", 22},   {"notification", 16},
                                               {"opener", 2}, {"path", 8},    {"process", 2}, {"resources", 1},
                                               {"tray", 11},  {"webview", 6}, {"window", 48}};
  EXPECT_EQ(families, expected);
  EXPECT_EQ(keys.size(), 155u);
}

TEST(PermissionTables, EveryCommandServesTheSevenLocalWindowsAndNoOther) {
  const Permissions permissions = compiled();
  // Near misses of real labels: an extra letter, a space at either end, another case, a suffix.
  // The star shows that a label is plain text and is not read as a pattern.
  const std::vector<std::string> strangers = {
      "modal-settingsX",        "modal-settings ",        " main", "Main", "main-2",
      "modal-privacyAgreement", "modal-serviceAgreement", "",      "*"};
  for (const auto& cmd : permissions.allowed_commands()) {
    const std::string refusal = "Command " + cmd + " not allowed by ACL";
    for (const auto& label : kSevenLabels) {
      EXPECT_EQ(permissions.refusal(cmd, label, true), std::nullopt) << cmd << " from " << label;
      // A local window that navigated to a remote page keeps its label and loses its rights.
      EXPECT_EQ(permissions.refusal(cmd, label, false), refusal) << cmd << " from remote " << label;
    }
    for (const auto& label : strangers)
      EXPECT_EQ(permissions.refusal(cmd, label, true), refusal) << cmd << " from " << label;
  }
}

TEST(PermissionTables, RefuseCommandsTheyDoNotList) {
  const Permissions permissions = compiled();
  // Besides whole commands that are not granted, the list has near misses of a granted one: a
  // capital letter, a trailing space, a missing command part and a missing prefix. Lookup is by
  // the exact key.
  for (const char* cmd : {"plugin:window|maximize",
                          "plugin:window|unmaximize",
                          "plugin:window|set_fullscreen",
                          "plugin:window|set_icon",
                          "plugin:window|set_title",
                          "plugin:window|Set_size",
                          "plugin:window|set_size ",
                          "plugin:webview|set_webview_size",
                          "plugin:fs|remove",
                          "plugin:fs|rename",
                          "plugin:fs|copy_file",
                          "plugin:fs|create",
                          "plugin:fs|truncate",
                          "plugin:fs|write_text_file",
                          "plugin:opener|open_path",
                          "plugin:app|app_show",
                          "plugin:app|app_hide",
                          "plugin:updater|check",
                          "plugin:updater|download_and_install",
                          "plugin:global-shortcut|register",
                          "plugin:window",
                          "window|set_size"}) {
    EXPECT_EQ(permissions.refusal(cmd, "main", true), "Command " + std::string(cmd) + " not allowed by ACL");
  }
}

TEST(PermissionTables, DeniedWinsAndLabelsAreGlobs) {
  // A family "x" with the command "a" stands for the key "plugin:x|a". A grant applies to local
  // windows unless it says "local": false, which here makes it serve remote pages only. "webviews"
  // takes label patterns just as "windows" does.
  auto permissions = Permissions::parse(R"({
    "grants": [
      {"windows": ["popup-*", "exact"], "commands": {"x": ["a", "b"]}},
      {"local": false, "webviews": ["remote-?"], "commands": {"x": ["c"]}}
    ],
    "denied": ["plugin:x|b"]
  })");
  ASSERT_TRUE(permissions) << permissions.error();
  struct Case {
    const char* cmd;
    const char* window;
    bool local;
    bool allowed;
  };
  // The star also matches nothing, so "popup-" passes, while the question mark needs exactly one
  // character, so remote-12 fails. plugin:x|b is granted and denied at once and stays refused.
  const Case cases[] = {
      {"plugin:x|a", "popup-1", true, true},   {"plugin:x|a", "popup-", true, true},
      {"plugin:x|a", "apopup-1", true, false}, {"plugin:x|a", "exact", true, true},
      {"plugin:x|a", "exactly", true, false},  {"plugin:x|a", "popup-1", false, false},
      {"plugin:x|b", "popup-1", true, false},  {"plugin:x|b", "exact", true, false},
      {"plugin:x|c", "remote-1", false, true}, {"plugin:x|c", "remote-12", false, false},
      {"plugin:x|c", "popup-1", true, false},
  };
  // refusal returns the error text, or nothing when the command may run, hence the negation.
  for (const auto& c : cases)
    EXPECT_EQ(!permissions->refusal(c.cmd, c.window, c.local).has_value(), c.allowed) << c.cmd << " " << c.window;
}

TEST(PermissionTables, MalformedDataFailsTheBuild) {
  // Parsing refuses the whole text instead of skipping the bad entry. Among the cases are an
  // unclosed bracket and a trailing backslash in a label pattern, and a plain string or a number
  // where a list of strings belongs.
  for (const char* text : {"", "[]", R"({"grants": {}})", R"({"grants": [{"windows": ["[main"], "commands": {}}]})",
                           R"({"grants": [{"windows": ["main\\"], "commands": {}}]})",
                           R"({"grants": [{"windows": "main", "commands": {}}]})",
                           R"({"grants": [{"windows": ["main"], "commands": {"x": "a"}}]})",
                           R"({"grants": [{"windows": ["main"], "commands": {"x": [1]}}]})", R"({"denied": [1]})",
                           R"({"scopes": {"fs": {"allow": ["$APPCACHE"]}}})"}) {
    EXPECT_FALSE(Permissions::parse(text)) << text;
  }
}

TEST(Globs, MatchLabelsUrlsAndPaths) {
  struct Case {
    const char* pattern;
    GlobMode mode;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"main", GlobMode::Text, "main", true},
      {"main", GlobMode::Text, "main2", false},
      {"https://*", GlobMode::Text, "https://a.example/b/c?d#e", true},
      {"https://*", GlobMode::Text, "https:/a", false},
      {"https://*", GlobMode::Text, "HTTPS://A", false},
      {"tel:*", GlobMode::Text, "tel:", true},
      {"a?c", GlobMode::Text, "a/c", true},
      {"[a-c]x", GlobMode::Text, "bx", true},
      {"[!a-c]x", GlobMode::Text, "bx", false},
      {"\\*", GlobMode::Text, "*", true},
      {"\\*", GlobMode::Text, "x", false},
      {"/c/**", GlobMode::Path, "/c/a/b/c.txt", true},
      {"/c/**", GlobMode::Path, "/c", false},
      {"/c/**", GlobMode::Path, "/cx/a", false},
      {"/c/*", GlobMode::Path, "/c/a", true},
      {"/c/*", GlobMode::Path, "/c/a/b", false},
      {"/c/?", GlobMode::Path, "/c//", false},
      {"/c/**/x", GlobMode::Path, "/c/a/b/x", true},
  };
  for (const auto& c : cases) {
    auto glob = GlobPattern::compile(c.pattern, c.mode);
    ASSERT_TRUE(glob) << c.pattern;
    EXPECT_EQ(glob->matches(c.text), c.matches) << c.pattern << " ~ " << c.text;
  }
  // Unescaped, the pattern would match /a1zz\b/x: [1] takes the 1, the star zz, the question mark
  // the backslash, and \b the b. Escaped, it matches nothing but the literal name.
  auto escaped = GlobPattern::compile(escape_glob("/a[1]*?\\b") + "/**", GlobMode::Path);
  ASSERT_TRUE(escaped);
  EXPECT_TRUE(escaped->matches("/a[1]*?\\b/x"));
  EXPECT_FALSE(escaped->matches("/a1zz\\b/x"));
}

TEST(UrlScopes, OpenOnlyTheFourSchemes) {
  auto scope = UrlScope::from(compiled().scope("opener"));
  ASSERT_TRUE(scope);
  // The port, query and fragment need no rule of their own, since the pattern's star covers
  // whatever follows the scheme.
  for (const char* url :
       {"https://example.com/a?b#c", "http://127.0.0.1:8080/", "mailto:someone@example.com", "tel:+8613800000000"})
    EXPECT_EQ(scope->refusal(url), std::nullopt) << url;
  // Matching is literal from the first character, so capitals, a leading space or a missing double
  // slash are enough for a refusal. The refusal quotes the address exactly as it was passed.
  for (const char* url :
       {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,<b>x</b>", "ftp://example.com/",
        "HTTPS://EXAMPLE.COM", " https://example.com", "https:example.com", "app://localhost/index.html", ""})
    EXPECT_EQ(scope->refusal(url), "Not allowed to open url " + std::string(url)) << url;
}

// ---- the file-system scope over a real folder tree ------------------------------------

class FsScopeTest : public ::testing::Test {
 protected:
  // Builds a cache folder inside the scope and a data folder outside it, joined by links in both
  // directions of interest: some lead out of the cache, one stays within. The scope is built from
  // the compiled-in rules, so the tests check the real patterns.
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::create_directories(cache / "sub");
    fs::create_directories(data);
    std::ofstream(cache / "a.txt") << "a";
    std::ofstream(data / "secret.txt") << "s";
    fs::create_directory_symlink(data, cache / "link-out");
    fs::create_symlink(data / "secret.txt", cache / "link-file");
    // The one link whose target lies inside the cache; paths through it are allowed under the
    // target's name.
    fs::create_directory_symlink(cache / "sub", cache / "link-in");
    // The target does not exist, so the link cannot be resolved by opening it, yet it still points
    // outside the scope.
    fs::create_symlink(data / "not-yet.txt", cache / "dangling");
    auto built = FsScope::from(compiled().scope("fs"));
    ASSERT_TRUE(built) << built.error();
    scope.emplace(std::move(*built));
  }
  std::string refusal(const std::filesystem::path& path) { return "Not allowed to access path " + path.string(); }

  // Must stay above cache and data, whose initialisers use it; members are initialised in the
  // order of their declaration.
  testing::TempDir root;
  // Glob characters in the folder name must not act as a pattern.
  std::filesystem::path cache = root.path() / "ca[c]he*";
  std::filesystem::path data = root.path() / "data";
  std::optional<FsScope> scope;
};

TEST_F(FsScopeTest, CanonicalPathsInsideTheCacheOnly) {
  // The temporary folder may itself lie behind a link. Results of check are canonical, so the
  // expected paths have to start from the canonical folder too.
  const auto canonical_cache = std::filesystem::canonical(cache);
  struct Case {
    std::filesystem::path path;
    std::optional<std::filesystem::path> allowed_as;  // nothing: refused
  };
  // A path that does not exist yet is allowed when it lies in the cache, as new/deeper.txt does,
  // but stepping back out of a missing folder with ".." is refused. The sibling ca[c]he*x would
  // match if the folder name were read as a pattern. A relative path is refused even though it
  // names the cache folder.
  const Case cases[] = {
      {cache, canonical_cache},
      {cache / "a.txt", canonical_cache / "a.txt"},
      {cache / "." / "a.txt", canonical_cache / "a.txt"},
      {cache / "new" / "deeper.txt", canonical_cache / "new" / "deeper.txt"},
      {cache / "sub" / ".." / "a.txt", canonical_cache / "a.txt"},
      {cache / "link-in" / "x.txt", canonical_cache / "sub" / "x.txt"},
      {data / "secret.txt", std::nullopt},
      {cache / ".." / "data" / "secret.txt", std::nullopt},
      {cache / "sub" / ".." / ".." / "data" / "secret.txt", std::nullopt},
      {cache / ".." / "ca[c]he*x" / "a.txt", std::nullopt},
      {cache / "missing" / ".." / "a.txt", std::nullopt},
      {cache / "link-out" / "secret.txt", std::nullopt},
      {cache / "link-file", std::nullopt},
      {cache / "dangling", std::nullopt},
      {"ca[c]he*/a.txt", std::nullopt},
      {"/", std::nullopt},
  };
  for (const auto& c : cases) {
    // On success the result is the resolved path, not the one passed in: link-in/x.txt comes back
    // as sub/x.txt. A refusal names the path as it was requested.
    auto checked = scope->check(c.path.string(), cache);
    if (c.allowed_as) {
      ASSERT_TRUE(checked) << c.path << ": " << checked.error();
      EXPECT_EQ(*checked, *c.allowed_as) << c.path;
    } else {
      ASSERT_FALSE(checked) << c.path << " allowed as " << *checked;
      EXPECT_EQ(checked.error(), refusal(c.path)) << c.path;
    }
  }
  // Without a cache folder `$APPCACHE` stands for nothing.
  EXPECT_FALSE(scope->check((cache / "a.txt").string(), std::nullopt));
}

TEST_F(FsScopeTest, LinksInsideTheScopeAreThemselvesReachableWithoutFollowing) {
  // Keep judges the link by its own place in the cache, Follow by the file it points to. The last
  // check shows that Keep opens no way to a file that lies outside.
  EXPECT_TRUE(scope->check((cache / "link-file").string(), cache, FinalLink::Keep));
  EXPECT_FALSE(scope->check((cache / "link-file").string(), cache, FinalLink::Follow));
  EXPECT_FALSE(scope->check((data / "secret.txt").string(), cache, FinalLink::Keep));
}

TEST_F(FsScopeTest, PickedPathsWidenTheScopeForTheRun) {
  const auto secret = data / "secret.txt";
  // Has to fail before the pick; otherwise the success below would say nothing about allow_picked.
  ASSERT_FALSE(scope->check(secret.string(), cache));
  scope->allow_picked(secret);
  EXPECT_TRUE(scope->check(secret.string(), cache));
  // The pick names that file, not its neighbours.
  std::ofstream(data / "other.txt") << "o";
  EXPECT_FALSE(scope->check((data / "other.txt").string(), cache));
  // A file still to be written (save dialog) and a picked folder with what lies below it.
  scope->allow_picked(root.path() / "saved.png");
  EXPECT_TRUE(scope->check((root.path() / "saved.png").string(), cache));
  const auto folder = root.path() / "picked";
  std::filesystem::create_directories(folder / "deep");
  // Covers what lies below the folder at any depth. The sibling pickedx only shares the beginning
  // of the name and stays refused, so whole path components are compared.
  scope->allow_picked(folder);
  EXPECT_TRUE(scope->check((folder / "deep" / "x.bin").string(), cache));
  EXPECT_FALSE(scope->check((root.path() / "pickedx" / "x.bin").string(), cache));
}

// ---- the check in the request route --------------------------------------------------

class AclRoute : public testing_support::PluginApp {
 protected:
  // The base SetUp has to run first, as open_window works on the app it prepares. The two labels
  // without rights are opened as well, so that their refusals cannot come from a missing window.
  void SetUp() override {
    PluginApp::SetUp();
    for (const auto& label : kSevenLabels) open_window(label);
    for (const char* label : {"modal-settingsX", "modal-privacyAgreement"}) open_window(label);
  }
};

TEST_F(AclRoute, OneCommandOfEveryFamily) {
  const std::pair<const char*, nlohmann::json> commands[] = {
      {"plugin:app|version", {}},
      {"plugin:dialog|message", {}},
      {"plugin:event|emit", {{"event", "zq:x"}}},
      {"plugin:fs|exists", {{"path", "/"}}},
      {"plugin:image|new", {}},
      {"plugin:log|log", {}},
      {"plugin:menu|new", {}},
      {"plugin:notification|is_permission_granted", {}},
      {"plugin:opener|open_url", {{"url", "https://example.com"}}},
      {"plugin:path|normalize", {{"path", "/a/../b"}}},
      {"plugin:process|exit", {{"code", 0}}},
      {"plugin:resources|close", {}},
      {"plugin:tray|new", {}},
      {"plugin:webview|get_all_webviews", {}},
      {"plugin:window|is_visible", {}},
  };
  // Some of these calls lack arguments and may fail for reasons of their own. A granted window is
  // therefore only required not to get the permission text, while the others must get exactly that
  // text.
  for (const auto& [cmd, args] : commands) {
    const std::string refusal = "Command " + std::string(cmd) + " not allowed by ACL";
    for (const auto& label : kSevenLabels)
      EXPECT_NE(error_of(call(cmd, args, label)), refusal) << cmd << " from " << label;
    for (const char* label : {"modal-settingsX", "modal-privacyAgreement"})
      EXPECT_EQ(error_of(call(cmd, args, label)), refusal) << cmd << " from " << label;
    // The label is granted here, so the refusal rests on the origin alone.
    EXPECT_EQ(error_of(call(cmd, args, "main", "https://api.example.com")), refusal) << cmd << " from a remote page";
    EXPECT_EQ(error_of(call(cmd, args, "main", "null")), refusal) << cmd << " from an opaque origin";
  }
}

TEST_F(AclRoute, MaximizeIsRefusedWhileToggleMaximizeRuns) {
  EXPECT_EQ(error_of(call("plugin:window|maximize")), "Command plugin:window|maximize not allowed by ACL");
  // Checked between the two calls: the refused command must have left the window as it was, and
  // the toggle then starts from a window that is not maximized.
  EXPECT_FALSE(state("main").maximized);
  EXPECT_TRUE(call("plugin:window|toggle_maximize").ok);
  EXPECT_TRUE(state("main").maximized);
}

TEST_F(AclRoute, ARefusedRequestChangesNothing) {
  // The label in the arguments is the window to resize; the last parameter of call is the window
  // that asks. Both calls have the same target and differ only in the caller.
  const nlohmann::json args = {{"label", "modal-settings"}, {"value", {{"width", 900}, {"height", 700}}}};
  // A copy, so that the later comparison does not follow a change of the window's state.
  const Size before = state("modal-settings").inner_size;
  EXPECT_EQ(error_of(call("plugin:window|set_size", args, "modal-settingsX")),
            "Command plugin:window|set_size not allowed by ACL");
  EXPECT_EQ(state("modal-settings").inner_size, before);
  EXPECT_TRUE(call("plugin:window|set_size", args, "modal-settings").ok);
  EXPECT_EQ(state("modal-settings").inner_size, (Size{900, 700}));
}

TEST_F(AclRoute, ScopeRefusalsCarryTheirTexts) {
  namespace fs = std::filesystem;
  fs::create_directories(cache_dir() / "emoji");
  fs::create_directories(data_dir());
  std::ofstream(cache_dir() / "emoji" / "a.png") << "png";
  std::ofstream(data_dir() / "app_storage.sqlite3") << "db";
  fs::create_symlink(data_dir() / "app_storage.sqlite3", cache_dir() / "escape");

  EXPECT_TRUE(call("plugin:fs|read_file", {{"path", (cache_dir() / "emoji" / "a.png").string()}}).ok);
  // Three ways to the same file outside the cache: its direct path, a climb out of the cache with
  // "..", and a link inside the cache. Each refusal repeats the path as requested and does not
  // reveal where the link leads.
  for (const fs::path& path : {data_dir() / "app_storage.sqlite3",
                               cache_dir() / ".." / ".." / "data" / "com.vellik.quillo.desktop" / "app_storage.sqlite3",
                               cache_dir() / "escape"}) {
    EXPECT_EQ(error_of(call("plugin:fs|read_file", {{"path", path.string()}})),
              "Not allowed to access path " + path.string());
  }
  EXPECT_EQ(error_of(call("plugin:opener|open_url", {{"url", "file:///etc/passwd"}})),
            "Not allowed to open url file:///etc/passwd");
  // The refused address must not have started a process. The single spawn counted below then
  // belongs to the allowed address.
  EXPECT_TRUE(recorder->spawns.empty());
  EXPECT_TRUE(call("plugin:opener|open_url", {{"url", "https://example.com/x"}}).ok);
  ASSERT_EQ(recorder->spawns.size(), 1u);
}

}  // namespace
}  // namespace quillo::platform
