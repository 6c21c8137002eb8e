/*
 * Maps asset and pack ids to names on disk, finds the files belonging to a key, and reads and
 * replaces files. Ids are first reduced to a plain segment; the name tests then tell assets,
 * previews and meta records apart by their dots and suffixes. The finders combine those tests with
 * a directory walk in which a visitor returns true to continue and false to stop. Writes go
 * through a temporary sibling and a rename.
 */
#include "emoji_cache/cache_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>

#include "common/text.h"
#include "emoji_cache/folder_names.h"
#include "platform/os/known_folders.h"

namespace quillo::emoji_cache {
namespace {

constexpr std::string_view kMetaSuffix = ".meta.json";
constexpr std::string_view kPreviewInfix = ".preview.";

bool has_dot(std::string_view text) { return text.find('.') != std::string_view::npos; }

Status ensure_dir(const fs::path& dir) {
  if (const std::error_code ec = create_private_directories(dir)) return fail(os_error_text(ec));
  return {};
}

// For "a.png" this gives ".a.png.", 16 random hex digits, the counter in hex and ".tmp". The
// counter separates names within the process, the random part those of different processes. The
// suffix needs at most 1 + 16 + 16 + 4 characters and a terminator, which fits in 40.
std::string temp_sibling_name(const fs::path& target) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  static std::atomic<uint64_t> counter{0};
  char suffix[40];
  std::snprintf(suffix, sizeof suffix, ".%016llx%llx.tmp", static_cast<unsigned long long>(random()),
                static_cast<unsigned long long>(counter.fetch_add(1)));
  // The leading '.' keeps it from ever matching a key, since keys never start with '.'.
  return "." + target.filename().native() + suffix;
}

}  // namespace

// Keeps ASCII letters, digits, '-', '.' and '_', and turns each other character into one '_'.
// Different texts can meet in one result: "a b" and "a/b" both give "a_b". The fallback is
// returned as it stands.
std::string sanitize_cache_segment(std::string_view text, std::string_view fallback) {
  const std::string_view trimmed = trim_text(text);
  std::string mapped;
  for (std::size_t i = 0; i < trimmed.size();) {
    const char c = trimmed[i];
    const int length = utf8_sequence(trimmed, i);
    const bool kept =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    mapped += (length == 1 && kept) ? c : '_';
    // A non-positive length marks bytes that are not valid UTF-8; its magnitude is how far to
    // skip.
    i += length > 0 ? length : -length;
  }
  // Underscores go before dots, so "._a" ends as "_a": a leading '_' can remain, a leading or
  // trailing '.' cannot. That also turns ".." into the fallback.
  std::string_view result = mapped;
  while (!result.empty() && result.front() == '_') result.remove_prefix(1);
  while (!result.empty() && result.back() == '_') result.remove_suffix(1);
  while (!result.empty() && result.front() == '.') result.remove_prefix(1);
  while (!result.empty() && result.back() == '.') result.remove_suffix(1);
  return result.empty() ? std::string(fallback) : std::string(result);
}

std::string emoji_asset_key(std::string_view asset_id) {
  std::string key = sanitize_cache_segment(asset_id, "asset");
  // Without this, key "x.meta" with extension "json" would produce the meta record name of key
  // "x", and "x.preview" with "png" one of its previews. "x.meta" becomes "x_meta".
  for (std::string_view suffix : {std::string_view(".meta"), std::string_view(".preview")})
    if (key.ends_with(suffix)) key[key.size() - suffix.size()] = '_';
  return key;
}

// For key "a" this accepts "a" and "a.png", but not "a.", "a.b.png" or "a.meta.json".
bool is_emoji_asset_name(std::string_view name, std::string_view key) {
  if (name.ends_with(kMetaSuffix) || !name.starts_with(key)) return false;
  // A bare name equal to a dotted key is refused, since "a.b" also reads as key "a" with extension
  // "b".
  if (name.size() == key.size()) return !has_dot(key) && is_valid_utf8(name);
  // The dot must follow the key at once, or "abc.png" would count as a file of key "ab".
  if (name.size() <= key.size() + 1 || name[key.size()] != '.') return false;
  return !has_dot(name.substr(key.size() + 1)) && is_valid_utf8(name);
}

// For key "a", "a.preview.png" matches and "a.preview.b.png" does not.
bool is_emoji_preview_name(std::string_view name, std::string_view key) {
  if (!name.starts_with(key)) return false;
  const std::string_view rest = name.substr(key.size());
  return rest.starts_with(kPreviewInfix) && !has_dot(rest.substr(kPreviewInfix.size())) && is_valid_utf8(name);
}

bool is_emoji_asset_file(const fs::path& path, std::string_view key) {
  return is_emoji_asset_name(path.filename().native(), key);
}

bool is_emoji_preview_file(const fs::path& path, std::string_view key) {
  return is_emoji_preview_name(path.filename().native(), key);
}

bool is_any_emoji_preview_name(std::string_view name) {
  const auto last_dot = name.rfind('.');
  if (last_dot == std::string_view::npos) return false;
  // In "a.preview.png" the head is "a.preview.", 10 characters against the infix's 9, so a key is
  // present. For ".preview.png" the two are equal and the name is refused.
  const std::string_view head = name.substr(0, last_dot + 1);
  return head.ends_with(kPreviewInfix) && head.size() > kPreviewInfix.size();
}

bool is_any_emoji_meta_name(std::string_view name) { return name.ends_with(kMetaSuffix); }

// A configured base folder wins, then the system's cache folder, then its data folder. Only the
// last one's error is reported. The "emoji" folder is created on the way.
Result<fs::path> emoji_cache_root(const EmojiCacheContext& context) {
  fs::path base = context.options.base_dir;
  if (base.empty()) {
    if (auto cache = platform::app_cache_dir(context.app_identifier)) {
      base = *cache;
    } else {
      auto data = platform::app_data_dir(context.app_identifier);
      if (!data) return fail("resolve emoji cache dir failed: " + data.error());
      base = *data;
    }
  }
  fs::path root = base / "emoji";
  if (auto made = ensure_dir(root); !made) return fail("create emoji cache dir failed: " + made.error());
  return root;
}

// A missing pack id, or one with nothing left after sanitizing, shares the "__default__" folder.
Result<fs::path> emoji_pack_cache_dir(const EmojiCacheContext& context, const std::optional<std::string>& pack_id) {
  const fs::path root = QUILLO_TRY(emoji_cache_root(context));
  fs::path dir = root / sanitize_cache_segment(pack_id.value_or(""), "__default__");
  if (auto made = ensure_dir(dir); !made) return fail("create pack emoji cache dir failed: " + made.error());
  return dir;
}

Status ensure_parent_dir(const fs::path& file) {
  const fs::path parent = file.parent_path();
  // A bare file name has no parent to create.
  if (parent.empty()) return {};
  if (auto made = ensure_dir(parent); !made) return fail("create emoji cache parent dir failed: " + made.error());
  return {};
}

// Gives the first match in listing order, which is not sorted. A listing error looks the same as
// no match.
std::optional<fs::path> find_emoji_asset_in_dir(const fs::path& dir, std::string_view key) {
  std::optional<fs::path> found;
  for_each_dir_entry_with_prefix(dir, key, [&](const DirEntry& entry) {
    if (!is_emoji_asset_name(entry.name, key)) return true;
    fs::path path = entry.path();
    if (!is_regular_file_following_links(path)) return true;
    found = std::move(path);
    return false;
  });
  return found;
}

// Collects all assets and previews of the key in `files`, and the first asset separately. The meta
// record is only flagged, by name, and not added to the list.
EmojiKeyFiles find_emoji_key_files(const fs::path& dir, std::string_view key) {
  EmojiKeyFiles found;
  found.meta = false;
  const std::string meta_name = std::string(key) + std::string(kMetaSuffix);
  found.listing_error = for_each_dir_entry_with_prefix(dir, key, [&](const DirEntry& entry) {
    if (entry.name == meta_name) found.meta = true;
    const bool asset = is_emoji_asset_name(entry.name, key);
    if (!asset && !is_emoji_preview_name(entry.name, key)) return true;
    fs::path path = entry.path();
    if (!is_regular_file_following_links(path)) return true;
    // Copied here, because the path is moved into the list next.
    if (asset && !found.asset) found.asset = path;
    found.files.push_back(std::move(path));
    return true;
  });
  // A failed listing cannot show that the record is absent, so it is reported as present.
  if (found.listing_error) found.meta = true;
  return found;
}

std::string path_text(const fs::path& path) { return lossy_utf8(path.native()); }

std::error_code for_each_dir_entry(const fs::path& dir, const std::function<bool(const DirEntry&)>& visit) {
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return {errno, std::system_category()};
  while (const dirent* entry = ::readdir(listing)) {
    // Points into readdir's entry, which the next call may overwrite.
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!visit(DirEntry{dir, name})) break;
  }
  ::closedir(listing);
  return {};
}

std::error_code for_each_dir_entry_with_prefix(const fs::path& dir, std::string_view prefix,
                                               const std::function<bool(const DirEntry&)>& visit) {
  // When names are already at hand, they are visited without opening the directory; otherwise the
  // directory is scanned and filtered.
  if (const auto names = followed_names_with_prefix(dir, prefix)) {
    for (const std::string& name : *names)
      if (!visit(DirEntry{dir, name})) break;
    return {};
  }
  // A name without the prefix yields true, which means "go on", and never reaches the visitor.
  return for_each_dir_entry(dir,
                            [&](const DirEntry& entry) { return !entry.name.starts_with(prefix) || visit(entry); });
}

// The error_code overload makes a missing or unreadable path give false instead of throwing.
bool is_regular_file_following_links(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && !ec;
}

bool is_dir_following_links(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec) && !ec;
}

Result<std::string> read_file_bytes(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close() may change errno.
      const int error_number = errno;
      ::close(fd);
      return fail(os_error_text(error_number));
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// The temporary file is in the target's own folder because rename() cannot cross file systems.
// Readers opening the target find the old content or the new, not a part. On failure the old
// target stays.
Status write_file_replacing(const fs::path& target, std::string_view bytes) {
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    temp = target.parent_path() / temp_sibling_name(target);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name collision is worth another try, up to eight in all; O_EXCL ensures that an
    // existing file is not reused.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fail(os_error_text(errno));
  // Expects the descriptor to be closed already. The error number is passed by value, so unlink()
  // cannot overwrite it.
  const auto abandon = [&](int error_number) {
    ::unlink(temp.c_str());
    return fail(os_error_text(error_number));
  };
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error_number = errno;
      ::close(fd);
      return abandon(error_number);
    }
    // write() may take fewer bytes than asked; the loop resumes after those it took.
    written += static_cast<std::size_t>(n);
  }
  // Some file systems report a write error only at close, so this must succeed before the rename.
  if (::close(fd) != 0) return abandon(errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return abandon(errno);
  return {};
}

}  // namespace quillo::emoji_cache
