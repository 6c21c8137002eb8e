/*
 * Decides whether a page may run a command and which URLs and paths a command may touch. JSON
 * tables become grants, a denied set and per-plugin scopes; a command name is checked against the
 * first two, while the scope entries feed the URL and path checks. Labels, URLs and paths are all
 * compared through one glob matcher, compiled once for labels and URLs but at each check for
 * paths. Paths are made canonical before comparison, so patterns see where a path really leads. In
 * both scopes a deny match beats an allow match, and an empty allow list permits nothing by
 * itself.
 */
#include "platform/core/command_access.h"

#include <algorithm>
#include <system_error>

namespace quillo::platform {

// Defined in the file generated from config/command-access.json.
extern const std::string_view kCompiledPermissionsJson;

// ---- globs ---------------------------------------------------------------------------

Result<GlobPattern> GlobPattern::compile(std::string_view pattern, GlobMode mode) {
  // Turns the pattern into a token list in one pass. For example, `a[b-d]*` gives a literal `a`, a
  // class with the range b to d, and a star.
  GlobPattern glob;
  glob.text_ = std::string(pattern);
  glob.mode_ = mode;
  const auto malformed = [&](const char* why) { return fail("malformed glob `" + std::string(pattern) + "`: " + why); };
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    Token token{Token::Kind::Literal};
    if (c == '\\') {
      if (++i == pattern.size()) return malformed("ends with an escape");
      token.literal = pattern[i];
    } else if (c == '?') {
      token.kind = Token::Kind::AnyOne;
    } else if (c == '*') {
      token.kind = Token::Kind::Star;
      // Two stars differ from one in path mode alone; in text mode a single star already crosses
      // `/`, so the run below swallows the second.
      if (mode == GlobMode::Path && i + 1 < pattern.size() && pattern[i + 1] == '*') {
        token.kind = Token::Kind::DoubleStar;
        ++i;
      }
      // Runs of stars match what one does.
      while (i + 1 < pattern.size() && pattern[i + 1] == '*') ++i;
    } else if (c == '[') {
      token.kind = Token::Kind::Class;
      std::size_t j = i + 1;
      if (j < pattern.size() && pattern[j] == '!') {
        token.negated = true;
        ++j;
      }
      bool closed = false;
      // A `]` right after `[` or `[!` is a member, not the end, so `[]a]` matches `]` or `a`. An
      // empty class can therefore not be written.
      for (bool first = true; j < pattern.size(); first = false) {
        if (pattern[j] == ']' && !first) {
          closed = true;
          break;
        }
        char low = pattern[j];
        // An escaped character becomes a member even if it is `]`. When the pattern ends after the
        // backslash, the loop ends with the class unclosed and compilation fails.
        if (low == '\\' && ++j < pattern.size()) low = pattern[j];
        char high = low;
        // A `-` forms a range when a character other than `]` follows it. In `[a-]` both `a` and
        // `-` are plain members, each stored as a range of one.
        if (j + 2 < pattern.size() && pattern[j + 1] == '-' && pattern[j + 2] != ']') {
          high = pattern[j + 2];
          j += 2;
          if (high < low) return malformed("reversed range in a class");
        }
        token.ranges.emplace_back(low, high);
        ++j;
      }
      if (!closed) return malformed("unclosed class");
      // Leaves the index on the closing bracket; the loop's own increment steps past it.
      i = j;
    } else {
      token.literal = c;
    }
    glob.tokens_.push_back(std::move(token));
  }
  return glob;
}

// Follows all possible matches at once instead of backtracking: for each token, the set of
// reachable text positions yields the next set. With `a*` on `abc`, position 0 leads to 1, and the
// star then leads to 1, 2 and 3; 3 is the end, so the text matches.
bool GlobPattern::matches(std::string_view text) const {
  const bool paths = mode_ == GlobMode::Path;
  // reachable[j]: the tokens so far can match text[0, j).
  std::vector<char> reachable(text.size() + 1, 0), next(text.size() + 1, 0);
  reachable[0] = 1;
  for (const Token& token : tokens_) {
    // After the swap this buffer holds positions from an earlier token, which must not leak into
    // the new set.
    std::fill(next.begin(), next.end(), 0);
    for (std::size_t j = 0; j <= text.size(); ++j) {
      if (!reachable[j]) continue;
      switch (token.kind) {
        case Token::Kind::Star:
          // A star may match nothing, so the position itself stays reachable.
          next[j] = 1;
          // In path mode the run stops before a `/`, which a later token has to match.
          for (std::size_t k = j; k < text.size() && !(paths && text[k] == '/'); ++k) next[k + 1] = 1;
          break;
        case Token::Kind::DoubleStar:
          for (std::size_t k = j; k <= text.size(); ++k) next[k] = 1;
          break;
        case Token::Kind::AnyOne:
          if (j < text.size() && !(paths && text[j] == '/')) next[j + 1] = 1;
          break;
        case Token::Kind::Literal:
          if (j < text.size() && text[j] == token.literal) next[j + 1] = 1;
          break;
        case Token::Kind::Class: {
          // This comes before the negation test, so in path mode even `[!x]` cannot consume a `/`.
          if (j == text.size() || (paths && text[j] == '/')) break;
          const char c = text[j];
          const bool in = std::any_of(token.ranges.begin(), token.ranges.end(),
                                      [c](auto range) { return range.first <= c && c <= range.second; });
          if (in != token.negated) next[j + 1] = 1;
          break;
        }
      }
    }
    reachable.swap(next);
  }
  // The whole text must be consumed; a match of a mere prefix does not count.
  return reachable[text.size()] != 0;
}

// Escapes the characters that mean something to compile outside a class. `-` and `!` can stay
// bare, because with `[` escaped no class opens. `a[1]` becomes `a\[1\]`.
std::string escape_glob(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string acl_refusal_text(std::string_view cmd) { return "Command " + std::string(cmd) + " not allowed by ACL"; }

// ---- tables ----------------------------------------------------------------------------

namespace {

// A missing list gives no patterns and so matches no label; a grant with neither `windows` nor
// `webviews` permits nothing.
Result<std::vector<GlobPattern>> label_patterns(const nlohmann::json& grant, const char* key) {
  std::vector<GlobPattern> patterns;
  auto found = grant.find(key);
  if (found == grant.end()) return patterns;
  if (!found->is_array()) return fail(std::string("`") + key + "` must be a list of labels");
  for (const auto& label : *found) {
    if (!label.is_string()) return fail(std::string("`") + key + "` must be a list of labels");
    patterns.push_back(QUILLO_TRY(GlobPattern::compile(label.get<std::string>(), GlobMode::Text)));
  }
  return patterns;
}

// Checks just the shape of the list. Which member an entry needs, `url` or `path`, is checked when
// a scope object is built from it.
Result<std::vector<nlohmann::json>> scope_list(const nlohmann::json& scope, const char* key) {
  auto found = scope.find(key);
  if (found == scope.end()) return std::vector<nlohmann::json>();
  if (!found->is_array()) return fail(std::string("scope `") + key + "` must be a list");
  std::vector<nlohmann::json> entries;
  for (const auto& entry : *found) {
    if (!entry.is_object()) return fail(std::string("scope `") + key + "` entries must be objects");
    entries.push_back(entry);
  }
  return entries;
}

std::string command_key(std::string_view family, std::string_view command) {
  return "plugin:" + std::string(family) + "|" + std::string(command);
}

}  // namespace

// Parses without exceptions, so broken JSON arrives as a discarded value and becomes an ordinary
// failure. Missing sections count as empty, and the first malformed entry fails the whole load.
Result<Permissions> Permissions::parse(std::string_view json_text) {
  const auto value = nlohmann::json::parse(json_text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return fail("permission tables: not a JSON object");
  Permissions permissions;
  const auto grants = value.value("grants", nlohmann::json::array());
  if (!grants.is_array()) return fail("permission tables: `grants` must be a list");
  for (const auto& entry : grants) {
    if (!entry.is_object()) return fail("permission tables: a grant must be an object");
    Grant grant;
    grant.local = entry.value("local", true);
    grant.windows = QUILLO_TRY(label_patterns(entry, "windows"));
    grant.webviews = QUILLO_TRY(label_patterns(entry, "webviews"));
    const auto commands = entry.value("commands", nlohmann::json::object());
    if (!commands.is_object()) return fail("permission tables: `commands` must map families to lists");
    for (const auto& [family, names] : commands.items()) {
      if (!names.is_array()) return fail("permission tables: commands of `" + family + "` must be a list");
      for (const auto& name : names) {
        if (!name.is_string()) return fail("permission tables: commands of `" + family + "` must be names");
        // Each command gets its own copy of the grant. A command named by several grants collects
        // them all, and one that fits is enough.
        permissions.allowed_[command_key(family, name.get<std::string>())].push_back(grant);
      }
    }
  }
  const auto denied = value.value("denied", nlohmann::json::array());
  if (!denied.is_array()) return fail("permission tables: `denied` must be a list of command keys");
  for (const auto& key : denied) {
    if (!key.is_string()) return fail("permission tables: `denied` must be a list of command keys");
    // Denied entries are full keys such as `plugin:a|b`, whereas grants list family and command
    // apart and have them joined by command_key. Both must end up in the same form to meet in
    // refusal.
    permissions.denied_.insert(key.get<std::string>());
  }
  const auto scopes = value.value("scopes", nlohmann::json::object());
  if (!scopes.is_object()) return fail("permission tables: `scopes` must map plugins to scopes");
  for (const auto& [plugin, scope] : scopes.items()) {
    if (!scope.is_object()) return fail("permission tables: the scope of `" + plugin + "` must be an object");
    permissions.scopes_[plugin] = {QUILLO_TRY(scope_list(scope, "allow")), QUILLO_TRY(scope_list(scope, "deny"))};
  }
  return permissions;
}

Result<Permissions> Permissions::compiled_in() { return parse(kCompiledPermissionsJson); }

// A denial is final and is looked up before any grant. A command that no grant names is refused
// too, so new commands stay closed until the tables list them.
std::optional<std::string> Permissions::refusal(std::string_view cmd, std::string_view window, bool local_page) const {
  if (denied_.contains(cmd)) return acl_refusal_text(cmd);
  auto found = allowed_.find(cmd);
  if (found == allowed_.end()) return acl_refusal_text(cmd);
  // Each window hosts one web view under the window's own label.
  const auto matches_label = [window](const std::vector<GlobPattern>& patterns) {
    return std::any_of(patterns.begin(), patterns.end(), [window](const GlobPattern& p) { return p.matches(window); });
  };
  for (const Grant& grant : found->second) {
    // A grant marked local skips pages from elsewhere. One with `local` set to false covers both
    // kinds of page.
    if (grant.local && !local_page) continue;
    if (matches_label(grant.windows) || matches_label(grant.webviews)) return std::nullopt;
  }
  return acl_refusal_text(cmd);
}

// Reads the allowed table alone, so a key that is also denied still appears here.
std::vector<std::string> Permissions::allowed_commands() const {
  std::vector<std::string> keys;
  for (const auto& [key, grants] : allowed_) keys.push_back(key);
  return keys;
}

const ScopeEntries& Permissions::scope(std::string_view plugin) const {
  // Static, so that the returned reference stays valid for a plugin without a scope. Such a plugin
  // gets empty lists.
  static const ScopeEntries empty;
  auto found = scopes_.find(plugin);
  return found == scopes_.end() ? empty : found->second;
}

// ---- URL scope ------------------------------------------------------------------------

namespace {

// A single entry without the text member fails the whole list, so no rule is dropped silently.
Result<std::vector<std::string>> member_texts(const std::vector<nlohmann::json>& entries, const char* member) {
  std::vector<std::string> texts;
  for (const auto& entry : entries) {
    auto found = entry.find(member);
    if (found == entry.end() || !found->is_string())
      return fail(std::string("scope entries need a text member `") + member + "`");
    texts.push_back(found->get<std::string>());
  }
  return texts;
}

Result<std::vector<GlobPattern>> compile_all(const std::vector<std::string>& patterns, GlobMode mode) {
  std::vector<GlobPattern> compiled;
  for (const auto& pattern : patterns) compiled.push_back(QUILLO_TRY(GlobPattern::compile(pattern, mode)));
  return compiled;
}

bool any_matches(const std::vector<GlobPattern>& patterns, std::string_view text) {
  return std::any_of(patterns.begin(), patterns.end(), [text](const GlobPattern& p) { return p.matches(text); });
}

}  // namespace

Result<UrlScope> UrlScope::from(const ScopeEntries& entries) {
  UrlScope scope;
  scope.allow_ = QUILLO_TRY(compile_all(QUILLO_TRY(member_texts(entries.allow, "url")), GlobMode::Text));
  scope.deny_ = QUILLO_TRY(compile_all(QUILLO_TRY(member_texts(entries.deny, "url")), GlobMode::Text));
  return scope;
}

std::optional<std::string> UrlScope::refusal(std::string_view url) const {
  if (any_matches(deny_, url) || !any_matches(allow_, url)) return "Not allowed to open url " + std::string(url);
  return std::nullopt;
}

// ---- paths -----------------------------------------------------------------------------

Result<std::filesystem::path> canonical_path(const std::filesystem::path& path, FinalLink final_link) {
  namespace fs = std::filesystem;
  // A relative path would depend on the current folder, so it is refused rather than completed.
  if (!path.is_absolute()) return fail("not an absolute path");
  std::vector<fs::path> parts;
  for (const fs::path& part : path.relative_path()) {
    if (part.empty() || part == ".") continue;
    parts.push_back(part);
  }
  std::error_code error;
  // Resolves the parent fully and puts the last name back untouched, so the result names the link
  // and not its target. A final `..` is no name to keep, so such a path is resolved as a whole.
  if (final_link == FinalLink::Keep && !parts.empty() && parts.back() != "..") {
    const fs::path name = parts.back();
    parts.pop_back();
    fs::path parent = path.root_path();
    for (const auto& part : parts) parent /= part;
    return QUILLO_TRY(canonical_path(parent, FinalLink::Follow)) / name;
  }
  // The longest leading part that exists is resolved by the system.
  std::size_t existing = parts.size();
  // Shortens the path from the end until something exists. For `/data/new/f.txt` with just `/data`
  // present, it stops at one part, and `new` and `f.txt` form the missing tail.
  for (;; --existing) {
    fs::path prefix = path.root_path();
    for (std::size_t i = 0; i < existing; ++i) prefix /= parts[i];
    // This test follows links, so a link whose target is missing counts as missing and lands at
    // the start of the tail.
    if (fs::exists(prefix, error)) break;
    // An error other than absence stops here; treating it as a missing part could leave a link
    // unresolved.
    if (error && error != std::errc::no_such_file_or_directory) return fail(error.message());
    if (existing == 0) return fail("the root does not exist");
  }
  fs::path resolved = path.root_path();
  for (std::size_t i = 0; i < existing; ++i) resolved /= parts[i];
  resolved = fs::canonical(resolved, error);
  if (error) return fail(error.message());
  for (std::size_t i = existing; i < parts.size(); ++i) {
    // There is no real folder whose parent could be looked up. A `..` in the existing part was
    // resolved by the system, which goes by a link's target.
    if (parts[i] == "..") return fail("`..` below a missing folder");
    // A dangling link would send a later write wherever it points.
    if (i == existing && fs::is_symlink(fs::symlink_status(resolved / parts[i], error))) return fail("a dangling link");
    resolved /= parts[i];
  }
  return resolved;
}

// Keeps the pattern texts instead of compiled globs, because `$APPCACHE` is filled in at each
// check.
Result<FsScope> FsScope::from(const ScopeEntries& entries) {
  FsScope scope;
  scope.allow_ = QUILLO_TRY(member_texts(entries.allow, "path"));
  scope.deny_ = QUILLO_TRY(member_texts(entries.deny, "path"));
  // Malformed patterns fail now rather than at the first check.
  QUILLO_TRY(compile_all(scope.allow_, GlobMode::Path));
  QUILLO_TRY(compile_all(scope.deny_, GlobMode::Path));
  return scope;
}

bool FsScope::matches(const std::vector<std::string>& patterns, const std::string& app_cache,
                      const std::string& path) const {
  static constexpr std::string_view variable = "$APPCACHE";
  for (const std::string& pattern : patterns) {
    std::string expanded = pattern;
    if (expanded.starts_with(variable)) {
      // Without a cache folder the variable stands for nothing that exists.
      if (app_cache.empty()) continue;
      // The folder name is escaped so that a `[` or `*` in it matches itself. The rest of the
      // pattern keeps its glob meaning.
      expanded = escape_glob(app_cache) + expanded.substr(variable.size());
    }
    auto glob = GlobPattern::compile(expanded, GlobMode::Path);
    if (glob && glob->matches(path)) return true;
  }
  return false;
}

// The steps run in a fixed order: resolve, deny, picked paths, allow patterns. Callers should use
// the returned path, since that is the one the rules were tested on.
Result<std::filesystem::path> FsScope::check(std::string_view path,
                                             const std::optional<std::filesystem::path>& app_cache_folder,
                                             FinalLink final_link) const {
  const std::string refusal = "Not allowed to access path " + std::string(path);
  auto canonical = canonical_path(std::filesystem::path(path), final_link);
  // Gives the same text as a scope refusal, so the caller does not learn why the path failed to
  // resolve.
  if (!canonical) return fail(refusal);
  std::string app_cache;
  if (app_cache_folder) {
    // Patterns meet canonical text, so a cache folder reached through a link must be resolved too
    // or its patterns would not match. If that fails, the folder counts as absent.
    if (auto resolved = canonical_path(*app_cache_folder, FinalLink::Follow); resolved) app_cache = resolved->string();
  }
  const std::string text = canonical->string();
  // Comes before the picked paths, so a user's choice cannot lift a deny rule.
  if (matches(deny_, app_cache, text)) return fail(refusal);
  const bool picked =
      std::find(picked_files_.begin(), picked_files_.end(), *canonical) != picked_files_.end() ||
      std::any_of(picked_folders_.begin(), picked_folders_.end(), [&](const std::filesystem::path& folder) {
        const std::string base = folder.string();
        // The `/` test keeps a picked `/home/a` from also covering `/home/ab`.
        return text == base || (text.starts_with(base) && text[base.size()] == '/');
      });
  if (picked || matches(allow_, app_cache, text)) return canonical;
  return fail(refusal);
}

void FsScope::allow_picked(const std::filesystem::path& path) {
  // Stored in canonical form because check compares canonical paths. A picked link is recorded as
  // its target.
  auto canonical = canonical_path(path, FinalLink::Follow);
  if (!canonical) return;  // nothing that could be reached
  std::error_code error;
  // A path that does not exist yet is recorded as a file, which admits exactly that path and
  // nothing below it.
  if (std::filesystem::is_directory(*canonical, error))
    picked_folders_.push_back(*canonical);
  else
    picked_files_.push_back(*canonical);
}

}  // namespace quillo::platform
