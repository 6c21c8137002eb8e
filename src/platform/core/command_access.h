#pragma once
// The permission tables of the framework's own commands ("plugin:{name}|{command}"):
// which windows may call which command, and the global scopes that bound the
// file-system and URL-opening commands. The tables are data (config/command-access.json),
// compiled in and never changed at run time.
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace quillo::platform {

// How a glob treats "/": in paths `*` and `?` stay within one segment and `**`
// crosses segments; in plain text (labels, URLs) `*` matches anything.
enum class GlobMode { Text, Path };

// `*`, `?`, `[abc]`, `[a-z]`, `[!x]` and `\` to take the next character literally.
class GlobPattern {
 public:
  static Result<GlobPattern> compile(std::string_view pattern, GlobMode mode);
  bool matches(std::string_view text) const;
  const std::string& text() const { return text_; }

 private:
  struct Token {
    enum class Kind { Literal, AnyOne, Star, DoubleStar, Class } kind;
    char literal = 0;
    bool negated = false;
    std::vector<std::pair<char, char>> ranges;  // of a class
  };
  std::string text_;
  GlobMode mode_ = GlobMode::Text;
  std::vector<Token> tokens_;
};

// `text` with every glob character escaped, so that it matches only itself.
std::string escape_glob(std::string_view text);

// "Command {cmd} not allowed by ACL": every refusal of the check.
std::string acl_refusal_text(std::string_view cmd);

// One plugin's global scope: JSON objects (`{"path": ...}`, `{"url": ...}`).
struct ScopeEntries {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

class Permissions {
 public:
  // Who may call a command: pages served from the app origin (`local`) in a window
  // whose label matches one of `windows`, or a web view matching one of `webviews`.
  struct Grant {
    bool local = true;
    std::vector<GlobPattern> windows;
    std::vector<GlobPattern> webviews;
  };

  // Fails on malformed data, a malformed label pattern among them.
  static Result<Permissions> parse(std::string_view json_text);
  // The tables of config/command-access.json as compiled into the executable.
  static Result<Permissions> compiled_in();

  // Nothing when the request may run; the refusal text otherwise. `local_page`:
  // the calling page is served from the application's own origin.
  std::optional<std::string> refusal(std::string_view cmd, std::string_view window, bool local_page) const;

  // The command keys of the allowed table, sorted.
  std::vector<std::string> allowed_commands() const;
  const ScopeEntries& scope(std::string_view plugin) const;

 private:
  std::map<std::string, std::vector<Grant>, std::less<>> allowed_;
  std::set<std::string, std::less<>> denied_;
  std::map<std::string, ScopeEntries, std::less<>> scopes_;
};

// ---- global scopes -------------------------------------------------------------

// The opener's URL scope: a URL may be opened only when an allow pattern matches
// it and no deny pattern does.
class UrlScope {
 public:
  static Result<UrlScope> from(const ScopeEntries& entries);
  // Nothing when allowed; "Not allowed to open url {url}" otherwise.
  std::optional<std::string> refusal(std::string_view url) const;

 private:
  std::vector<GlobPattern> allow_;
  std::vector<GlobPattern> deny_;
};

// Whether the last component of a path is itself resolved when it is a link.
enum class FinalLink { Follow, Keep };

// The absolute form of `path` with every symbolic link resolved (the last one only
// when followed) and no "." or ".." left. A missing tail is kept as written; a ".."
// below a missing folder, or a dangling link where the tail begins, cannot be
// resolved and fails. `path` must be absolute.
Result<std::filesystem::path> canonical_path(const std::filesystem::path& path, FinalLink final_link);

// The file-system scope: patterns over canonical paths, `$APPCACHE` standing for the
// app cache folder, widened by the paths the user picks in a dialog.
class FsScope {
 public:
  static Result<FsScope> from(const ScopeEntries& entries);

  // The canonical path when the scope allows it; "Not allowed to access path {path}"
  // otherwise. `app_cache` is the folder `$APPCACHE` stands for (none: it matches
  // nothing); it is resolved at every check, since it may appear after start-up.
  Result<std::filesystem::path> check(std::string_view path, const std::optional<std::filesystem::path>& app_cache,
                                      FinalLink final_link = FinalLink::Follow) const;
  // A path that the user picked: allowed for the rest of the run, with everything
  // below it when it is a folder.
  void allow_picked(const std::filesystem::path& path);

 private:
  bool matches(const std::vector<std::string>& patterns, const std::string& app_cache, const std::string& path) const;

  std::vector<std::string> allow_;
  std::vector<std::string> deny_;
  std::vector<std::filesystem::path> picked_files_;
  std::vector<std::filesystem::path> picked_folders_;
};

}  // namespace quillo::platform
