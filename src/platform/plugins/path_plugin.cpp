/*
 * Answers the page's questions about paths. Most commands work on the text alone: they look at no
 * files, follow no links and accept paths that do not exist. Two need more, as resolve() uses the
 * current working directory and resolve_directory() the app's own folders. Results that are whole
 * paths pass through normal(), so the page sees one spelling without a trailing separator.
 */
#include "platform/plugins/plugins.h"

#include <filesystem>

#include "platform/os/known_folders.h"
#include "platform/plugins/plugin_support.h"

namespace quillo::platform::plugins {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// Lexically normal, without a trailing separator (the root keeps its own).
std::string normal(const fs::path& path) {
  // "/a/b/../c/" becomes "/a/c/" and then "/a/c". The size test keeps "/" whole, and an empty path
  // becomes ".".
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text.empty() ? "." : text;
}

// Fails on the first element that is not a string. An empty list is accepted, and join() answers
// "." for it.
Result<std::vector<std::string>> path_list(const CommandArgs& args, const char* key) {
  const Json* value = QUILLO_TRY(args.value(key));
  if (!value->is_array()) return fail(args.failure(key, invalid_type_text(*value, "a sequence of paths")));
  std::vector<std::string> paths;
  for (const Json& path : *value) {
    if (!path.is_string()) return fail(args.failure(key, invalid_type_text(path, "a path")));
    paths.push_back(path.get<std::string>());
  }
  return paths;
}

Result<Json> basename(App&, const InvokeRequest& request) {
  const CommandArgs args(request);
  const fs::path path = QUILLO_TRY(args.text("path"));
  // Normalized first, since the filename of "/a/b/" would otherwise be empty instead of "b".
  std::string name = fs::path(normal(path)).filename().string();
  // The suffix is cut only if something remains: "notes.txt" with ".txt" gives "notes", but ".txt"
  // with ".txt" stays as it is.
  if (const auto ext = QUILLO_TRY(args.optional_text("ext"));
      ext && !ext->empty() && name.ends_with(*ext) && name != *ext)
    name.resize(name.size() - ext->size());
  return name;
}

Result<Json> dirname(App&, const InvokeRequest& request) {
  const fs::path path = QUILLO_TRY(CommandArgs(request).text("path"));
  // "/a/b/" gives "/a". A bare name has no parent, so it answers ".".
  const fs::path parent = fs::path(normal(path)).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

Result<Json> extname(App&, const InvokeRequest& request) {
  const fs::path path = QUILLO_TRY(CommandArgs(request).text("path"));
  // Only the last extension counts, so "b.tar.gz" gives "gz"; a leading dot does not start one, so
  // ".profile" gives nothing. The empty case is kept apart because substr(1) throws on an empty
  // string.
  const std::string extension = fs::path(normal(path)).extension().string();
  return extension.empty() ? extension : extension.substr(1);
}

Result<Json> is_absolute(App&, const InvokeRequest& request) {
  return fs::path(QUILLO_TRY(CommandArgs(request).text("path"))).is_absolute();
}

Result<Json> join(App&, const InvokeRequest& request) {
  fs::path joined;
  // An absolute part replaces everything before it: "a", "/b", "c" give "/b/c".
  for (const auto& part : QUILLO_TRY(path_list(CommandArgs(request), "paths"))) joined /= part;
  return normal(joined);
}

Result<Json> normalize(App&, const InvokeRequest& request) {
  return normal(QUILLO_TRY(CommandArgs(request).text("path")));
}

Result<Json> resolve(App&, const InvokeRequest& request) {
  fs::path joined;
  for (const auto& part : QUILLO_TRY(path_list(CommandArgs(request), "paths"))) joined /= part;
  std::error_code error;
  // A relative result is placed under the process's working directory, while an absolute one keeps
  // its place.
  const fs::path absolute = fs::absolute(joined, error);
  if (error) return fail(error.message());
  return normal(absolute);
}

// "AppCache", "AppData" or "AppLog", joined with an optional relative path.
Result<Json> resolve_directory(App& app, const InvokeRequest& request) {
  const CommandArgs args(request);
  const std::string directory = QUILLO_TRY(args.text("directory"));
  // Only a starting value: each branch below either assigns a folder or returns.
  Result<fs::path> folder = fail("");
  if (directory == "AppCache")
    folder = app_cache_dir(app.info().identifier);
  else if (directory == "AppData")
    folder = app_data_dir(app.info().identifier);
  else if (directory == "AppLog")
    folder = app_log_dir(app.info().identifier);
  else
    return fail(args.failure("directory", "expected \"AppCache\", \"AppData\" or \"AppLog\""));
  if (!folder) return fail(folder.error());
  const fs::path below = QUILLO_TRY(args.optional_text("path")).value_or("");
  // Joining an absolute path would replace the folder instead of extending it.
  if (below.is_absolute()) return fail(args.failure("path", "expected a path relative to the folder"));
  // With no `path` the join adds just a trailing separator, which normal() strips again.
  return normal(*folder / below);
}

}  // namespace

std::unique_ptr<Plugin> path_plugin() {
  CommandTable table;
  table.sync = {
      {"basename", basename}, {"dirname", dirname},     {"extname", extname}, {"is_absolute", is_absolute},
      {"join", join},         {"normalize", normalize}, {"resolve", resolve}, {"resolve_directory", resolve_directory},
  };
  return std::make_unique<TablePlugin>("path", std::move(table));
}

}  // namespace quillo::platform::plugins
