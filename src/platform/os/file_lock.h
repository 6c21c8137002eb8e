#pragma once
// A file held open for an exclusive, non-waiting lock on its whole content. The
// lock belongs to this open file: another open of the same file, even in this
// process, is refused it, and closing the file (or the process ending in any way)
// releases it.
#include <filesystem>

#include "common/result.h"

namespace quillo::platform {

class LockFile {
 public:
  // Opens `path` for reading and writing, created when missing and never
  // truncated; any other process may open it as well. Errors carry the OS text.
  static Result<LockFile> open(const std::filesystem::path& path);

  LockFile(LockFile&& other) noexcept;
  LockFile& operator=(LockFile&& other) noexcept;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  ~LockFile();

  // Takes the exclusive lock without waiting; false when it is not granted, for
  // whatever reason.
  bool try_lock_exclusive();

 private:
  explicit LockFile(int descriptor) : descriptor_(descriptor) {}
  void close();
  int descriptor_ = -1;
};

}  // namespace quillo::platform
