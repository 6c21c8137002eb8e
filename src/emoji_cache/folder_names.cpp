#include "emoji_cache/folder_names.h"

#if defined(__linux__)
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#endif

namespace quillo::emoji_cache {

#if defined(__linux__)
namespace {

// File systems whose every change passes through this kernel and so raises a
// notice. A network or layered one can change underneath without any.
bool notices_every_change(int folder) {
  struct statfs info {};
  if (::fstatfs(folder, &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
      return true;
    default:
      return false;
  }
}

constexpr std::uint32_t kNotices = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

// A folder's names: read once by a listing made after its watch was set, then
// changed by each notice in the order they came. A name's last notice tells its
// state, whether it came before the listing or after; a name without one is as
// the listing saw it.
class FolderNames {
 public:
  static FolderNames& instance() {
    static auto* names = new FolderNames;  // never destroyed: threads may look names up at exit
    return *names;
  }

  std::optional<std::vector<std::string>> with_prefix(const std::filesystem::path& dir, std::string_view prefix) {
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (notices_ < 0) return std::nullopt;
    take_notices();
    const Names* names = folder({info.st_dev, info.st_ino}, dir);
    if (!names) return std::nullopt;
    std::vector<std::string> found;
    for (auto name = names->lower_bound(prefix); name != names->end() && name->starts_with(prefix); ++name)
      found.push_back(*name);
    return found;
  }

 private:
  using Inode = std::pair<dev_t, ino_t>;
  using Names = std::set<std::string, std::less<>>;
  struct Folder {
    Inode inode;
    Names names;
  };

  FolderNames() : notices_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

  // The names of the folder `inode`, which `dir` led to; followed from the first call on.
  const Names* folder(Inode inode, const std::filesystem::path& dir) {
    if (auto known = watches_.find(inode); known != watches_.end()) return &folders_.at(known->second).names;
    const int handle = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return nullptr;
    struct stat info {};
    // The watch and the listing both go through `handle`, so they see one folder,
    // even if `dir` is replaced meanwhile.
    if (::fstat(handle, &info) != 0 || Inode{info.st_dev, info.st_ino} != inode || !notices_every_change(handle)) {
      ::close(handle);
      return nullptr;
    }
    const int watch = ::inotify_add_watch(notices_, ("/proc/self/fd/" + std::to_string(handle)).c_str(), kNotices);
    if (watch < 0) {
      ::close(handle);
      return nullptr;
    }
    DIR* listing = ::fdopendir(handle);
    if (!listing) {
      ::close(handle);
      ::inotify_rm_watch(notices_, watch);
      return nullptr;
    }
    Folder folder{inode, {}};
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") folder.names.emplace(name);
    }
    const bool listed = errno == 0;
    ::closedir(listing);
    if (!listed) {
      ::inotify_rm_watch(notices_, watch);
      return nullptr;
    }
    watches_[inode] = watch;
    return &(folders_[watch] = std::move(folder)).names;
  }

  void take_notices() {
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
      const ssize_t length = ::read(notices_, buffer, sizeof buffer);
      if (length < 0 && errno == EINTR) continue;
      if (length <= 0) return;  // EAGAIN: none left
      for (ssize_t at = 0; at < length;) {
        const auto& notice = *reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + notice.len);
        apply(notice);
      }
    }
  }

  void apply(const inotify_event& notice) {
    if (notice.mask & IN_Q_OVERFLOW) return forget_all();  // notices were lost: each folder is listed again
    const auto found = folders_.find(notice.wd);
    if (found == folders_.end()) return;
    Folder& folder = found->second;
    if (notice.mask & IN_IGNORED) {  // the folder is gone or its file system unmounted
      watches_.erase(folder.inode);
      folders_.erase(found);
      return;
    }
    if (notice.len == 0) return;
    const std::string_view name = notice.name;  // padded with NULs
    if (notice.mask & (IN_CREATE | IN_MOVED_TO)) {
      folder.names.emplace(name);
    } else if (notice.mask & (IN_DELETE | IN_MOVED_FROM)) {
      if (auto listed = folder.names.find(name); listed != folder.names.end()) folder.names.erase(listed);
    }
  }

  void forget_all() {
    // Watch numbers are not given out again soon, so the notices still queued for
    // these fall on no folder.
    for (const auto& entry : folders_) ::inotify_rm_watch(notices_, entry.first);
    folders_.clear();
    watches_.clear();
  }

  std::mutex mutex_;
  const int notices_;
  std::unordered_map<int, Folder> folders_;  // by watch
  std::map<Inode, int> watches_;
};

}  // namespace

std::optional<std::vector<std::string>> followed_names_with_prefix(const std::filesystem::path& dir,
                                                                   std::string_view prefix) {
  return FolderNames::instance().with_prefix(dir, prefix);
}

#else

std::optional<std::vector<std::string>> followed_names_with_prefix(const std::filesystem::path&, std::string_view) {
  return std::nullopt;
}

#endif

}  // namespace quillo::emoji_cache
