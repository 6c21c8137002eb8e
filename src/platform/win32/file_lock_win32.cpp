// The instance slot lock through LockFileEx. The handle sits behind a C run-time
// descriptor, the form that LockFile keeps.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <utility>

#include "platform/os/file_lock.h"
#include "platform/win32/win32_text.h"

namespace quillo::platform {

Result<LockFile> LockFile::open(const std::filesystem::path& path) {
  // Full sharing: opening never excludes anybody, only the lock does. The handle
  // is not inherited, so a spawned or relaunched program never holds the lock.
  const HANDLE handle =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(win32::error_text(GetLastError()));
  const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDWR | _O_NOINHERIT);
  if (descriptor < 0) {
    CloseHandle(handle);
    return fail("cannot keep the lock file open: no C run-time descriptor is free");
  }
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
  // Closes the handle too, which releases the lock.
  if (descriptor_ >= 0) _close(std::exchange(descriptor_, -1));
}

bool LockFile::try_lock_exclusive() {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor_));
  if (handle == INVALID_HANDLE_VALUE) return false;
  // The whole file: from offset 0, 0xFFFFFFFF in both halves of the length.
  OVERLAPPED start{};
  return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 0xFFFFFFFF, 0xFFFFFFFF, &start) !=
         0;
}

}  // namespace quillo::platform
