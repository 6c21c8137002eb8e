#include "platform/os/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace quillo::platform {

Result<LockFile> LockFile::open(const std::filesystem::path& path) {
  // Close-on-exec: a spawned or relaunched program must never inherit the lock.
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (descriptor < 0) return fail(std::system_category().message(errno));
  return LockFile(descriptor);
}

LockFile::LockFile(LockFile&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  if (this != &other) {
    close();
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

LockFile::~LockFile() { close(); }

void LockFile::close() {
  if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
}

bool LockFile::try_lock_exclusive() {
  // flock locks the open file description, so a second open in this process
  // conflicts just as another process does.
  return ::flock(descriptor_, LOCK_EX | LOCK_NB) == 0;
}

}  // namespace quillo::platform
