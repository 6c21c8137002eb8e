/*
 * Serves the page's file commands: reading, writing, listing, creating folders and querying
 * metadata. Each body first passes the request's path through `checked`, which asks the shared
 * FsScope for a canonical path, and then works on that result and not on the text the page sent.
 * Error texts go the other way and quote the path as the page wrote it. File contents use POSIX
 * descriptors, while folders use std::filesystem with error codes, so failures come back as
 * results instead of exceptions.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "common/base64.h"
#include "platform/os/known_folders.h"
#include "platform/plugins/plugin_support.h"
#include "platform/plugins/plugins.h"

namespace quillo::platform::plugins {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

std::string os_error(int error) { return std::system_category().message(error); }

// Opens the checked path itself: a link put in its place since the check is refused.
Result<std::string> read_all(const fs::path& path, const std::string& shown) {
  // O_CLOEXEC keeps the descriptor from being inherited by programs this process starts.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return fail("failed to read `" + shown + "`: " + os_error(errno));
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    // A signal can interrupt the call before any data arrives; that is not a failure, so it is
    // tried again.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      // Saved first, because close() may overwrite errno.
      const int error = errno;
      ::close(descriptor);
      return fail("failed to read `" + shown + "`: " + os_error(error));
    }
    // Zero marks the end of the file. Reading up to it needs no size in advance, so a file that
    // changes length meanwhile is still read to its end.
    if (count == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(descriptor);
  return bytes;
}

// Creates the file with mode 0644 less the umask, or empties an existing one, then writes all the
// bytes. Empty input skips the loop and leaves an empty file.
Status write_all(const fs::path& path, std::string_view bytes, const std::string& shown) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (descriptor < 0) return fail("failed to write `" + shown + "`: " + os_error(errno));
  while (!bytes.empty()) {
    const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      const int error = errno;
      ::close(descriptor);
      return fail("failed to write `" + shown + "`: " + os_error(error));
    }
    // write() may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the
    // remaining 6.
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  // Some file systems report a write error only on close, so its result counts here, unlike after
  // reading.
  if (::close(descriptor) != 0) return fail("failed to write `" + shown + "`: " + os_error(errno));
  return {};
}

bool valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The leading bits give the sequence length: 0 means one byte, 110 two, 1110 three and 11110
    // four. Anything else, such as a continuation byte in first place, gives 0 and is refused, as
    // is a sequence cut off by the end of the text.
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    // The shift leaves only the lead byte's payload bits. For E2 82 AC the mask is 0x0F, giving 2,
    // then 0x82, then 0x20AC.
    char32_t code = length == 1 ? c : c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not UTF-8.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // `smallest` is indexed by length. C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach, so it is refused.
    if (code < smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

// Whole milliseconds, with the rest cut off: 5 s and 250900000 ns give 5250.
double epoch_ms(const struct timespec& time) {
  return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_nsec / 1000000);
}

// With `follow` a link is described by its target, so isSymlink comes out false; without it the
// link itself is described. `readonly` looks at the owner's write bit alone, not at what this
// process may do.
Result<Json> file_info(const fs::path& path, bool follow, const std::string& shown) {
  struct stat info {};
  if ((follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0)
    return fail("failed to stat `" + shown + "`: " + os_error(errno));
  return Json{{"isFile", S_ISREG(info.st_mode)},          {"isDirectory", S_ISDIR(info.st_mode)},
              {"isSymlink", S_ISLNK(info.st_mode)},       {"size", static_cast<uint64_t>(info.st_size)},
              {"mtime", epoch_ms(info.st_mtim)},          {"atime", epoch_ms(info.st_atim)},
              {"readonly", (info.st_mode & S_IWUSR) == 0}};
}

// The request's `path` as written, for error texts; checked() has read it already.
std::string shown_path(const InvokeRequest& request) { return request.args.value("path", std::string()); }

CommandTable fs_commands(std::shared_ptr<FsScope> scope) {
  // The checked, canonical form of the request's `path`.
  auto checked = [scope](App& app, const InvokeRequest& request,
                         FinalLink final_link = FinalLink::Follow) -> Result<fs::path> {
    const std::string path = QUILLO_TRY(CommandArgs(request).text("path"));
    // Having no cache folder is not an error here: the scope is then checked without one.
    auto app_cache = app_cache_dir(app.info().identifier);
    return scope->check(path, app_cache ? std::optional<fs::path>(*app_cache) : std::nullopt, final_link);
  };
  CommandTable table;
  table.sync = {
      {"read_file",
       [checked](App& app, const InvokeRequest& request) -> Result<Json> {
         const fs::path path = QUILLO_TRY(checked(app, request));
         return base64_encode(QUILLO_TRY(read_all(path, shown_path(request))));
       }},
      {"read_text_file",
       [checked](App& app, const InvokeRequest& request) -> Result<Json> {
         const fs::path path = QUILLO_TRY(checked(app, request));
         const std::string shown = shown_path(request);
         std::string text = QUILLO_TRY(read_all(path, shown));
         // Checked here because the JSON library throws when it serializes a string that is not
         // UTF-8. Binary content goes through read_file as base64.
         if (!valid_utf8(text)) return fail("failed to read `" + shown + "`: not valid UTF-8 text");
         return text;
       }},
      {"write_file",
       [checked](App& app, const InvokeRequest& request) -> Result<Json> {
         const CommandArgs args(request);
         const fs::path path = QUILLO_TRY(checked(app, request));
         // Decoded before the file is opened, since opening empties it; bad base64 therefore
         // leaves the old content alone.
         const auto bytes = base64_decode(QUILLO_TRY(args.text("data")));
         if (!bytes) return fail(args.failure("data", "expected base64 text"));
         QUILLO_TRY_STATUS(write_all(path, *bytes, shown_path(request)));
         return nullptr;
       }},
      {"exists",
       [checked](App& app, const InvokeRequest& request) -> Result<Json> {
         const fs::path path = QUILLO_TRY(checked(app, request));
         std::error_code error;
         // A lookup that fails answers false instead of an error, because `error` is not examined.
         return fs::exists(path, error);
       }},
      {"stat",
       [checked](App& app, const InvokeRequest& request) -> Result<Json> {
         return file_info(QUILLO_TRY(checked(app, request)), true, shown_path(request));
       }},
      {"lstat",
       [checked](App& app, const InvokeRequest& request) -> Result<Json> {
         // Keep and the false flag belong together: if the check followed the final link, lstat
         // would see the target and could not report a link.
         return file_info(QUILLO_TRY(checked(app, request, FinalLink::Keep)), false, shown_path(request));
       }},
      {"mkdir",
       [checked](App& app, const InvokeRequest& request) -> Result<Json> {
         const CommandArgs args(request);
         const fs::path path = QUILLO_TRY(checked(app, request));
         const Json options = QUILLO_TRY(args.optional_object("options"));
         const bool recursive = QUILLO_TRY(OptionReader(args, "options", options).boolean("recursive")).value_or(false);
         std::error_code error;
         // The two calls treat an existing folder differently. create_directories accepts it,
         // while create_directory returns false with no error set, which is turned into "file
         // exists" so that a plain mkdir fails.
         if (recursive)
           fs::create_directories(path, error);
         else if (!fs::create_directory(path, error) && !error)
           error = std::make_error_code(std::errc::file_exists);
         if (error) return fail("failed to create `" + shown_path(request) + "`: " + error.message());
         return nullptr;
       }},
      {"read_dir",
       [checked](App& app, const InvokeRequest& request) -> Result<Json> {
         const fs::path path = QUILLO_TRY(checked(app, request));
         std::error_code error;
         std::vector<Json> entries;
         for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
           // Taken without following links, so a link to a folder is listed as a link and not as a
           // folder.
           const fs::file_status status = it->symlink_status(error);
           if (error) break;
           entries.push_back({{"name", it->path().filename().string()},
                              {"isFile", fs::is_regular_file(status)},
                              {"isDirectory", fs::is_directory(status)},
                              {"isSymlink", fs::is_symlink(status)}});
         }
         // A failure at any entry discards what was collected; the page gets a full list or an
         // error.
         if (error) return fail("failed to read `" + shown_path(request) + "`: " + error.message());
         // Directory order is unspecified, so entries are sorted by name. The comparison goes by
         // bytes, which puts "B" before "a".
         std::sort(entries.begin(), entries.end(), [](const Json& a, const Json& b) { return a["name"] < b["name"]; });
         return Json(entries);
       }},
  };
  table.unavailable = {"fstat",   "open",  "read", "read_text_file_lines", "read_text_file_lines_next", "seek",
                       "unwatch", "watch", "write"};
  return table;
}

}  // namespace

std::unique_ptr<Plugin> fs_plugin(std::shared_ptr<FsScope> scope) {
  return std::make_unique<TablePlugin>("fs", fs_commands(std::move(scope)));
}

}  // namespace quillo::platform::plugins
