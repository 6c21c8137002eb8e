#pragma once
// The names in the cache's folders, held in memory and kept current through the
// kernel's change notices (inotify), so that finding one key's files reads a few
// names rather than listing a pack folder of thousands on every download and lookup.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::emoji_cache {

// The names in `dir` that begin with `prefix`, sorted, as a listing made now would
// show them; every change made before the call, by this process or another, is in
// them. Nothing when the folder cannot be followed (no change notices on this
// system, a file system that may change without them, as a network one, no watch
// left, a folder that cannot be opened): the caller then lists the folder itself.
std::optional<std::vector<std::string>> followed_names_with_prefix(const std::filesystem::path& dir,
                                                                   std::string_view prefix);

}  // namespace quillo::emoji_cache
