/*
 * Seals text with a random key kept in a file, and opens it again. Both directions first get the
 * key through load_key, which caches it under a mutex after reading the file or, when there is
 * none, publishing a new one and reading that back. The file, not the memory of the process that
 * made the key, decides which key counts, so racing processes agree. Protectors are shared per
 * data folder through a static map.
 */
#include "platform/os/data_protection.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "common/base64.h"
#include "platform/os/known_folders.h"

namespace quillo::platform {
namespace {

// Marks a protected value and is also authenticated as associated data on both sides. Changing it
// would leave existing values unrecognised and returned as if they were clear text.
constexpr std::string_view kPrefix = "qp1:";
constexpr std::size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr const char* kKeyFileName = "data_protection.key";

using Key = std::array<unsigned char, kKeyBytes>;

std::string os_error(int code) { return std::strerror(code); }

// Owns one file descriptor so that each early return closes it. Copying is deleted because two
// owners would close the same number twice; a negative value from a failed open is held but not
// closed.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// nullopt when the file does not exist; a file of any other size than a key is an
// error rather than a reason to replace it, since values sealed under it would be lost.
Result<std::optional<Key>> read_key(const std::filesystem::path& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::optional<Key>();
    return fail("read data protection key failed: " + os_error(errno));
  }
  // One byte larger than a key, so that a file that is too long shows up as got == kKeyBytes + 1
  // instead of passing as a key cut to size.
  std::array<unsigned char, kKeyBytes + 1> buffer{};
  std::size_t got = 0;
  // A read may return fewer bytes than asked for or be interrupted by a signal, so the loop goes
  // on until the buffer is full or the file ends.
  while (got < buffer.size()) {
    const ssize_t n = ::read(fd.get(), buffer.data() + got, buffer.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("read data protection key failed: " + os_error(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got != kKeyBytes) {
    sodium_memzero(buffer.data(), buffer.size());
    return fail("read data protection key failed: the key file does not hold a " + std::to_string(kKeyBytes) +
                "-byte key");
  }
  Key key;
  std::memcpy(key.data(), buffer.data(), kKeyBytes);
  sodium_memzero(buffer.data(), buffer.size());
  return std::optional<Key>(key);
}

// Writes a complete key under a private temporary name and links it into place,
// which fails when the file exists: a reader never sees a partial key, and of
// several racing creators exactly one wins.
Status publish_new_key(const std::filesystem::path& path) {
  if (auto made = ensure_dir(path.parent_path()); !made)
    return fail("create data protection key failed: " + made.error());

  Key key;
  randombytes_buf(key.data(), key.size());
  std::array<unsigned char, 8> tag;
  randombytes_buf(tag.data(), tag.size());
  // The process id and 8 random bytes, written as 16 hex digits (0xA7 gives "a7"), keep racing
  // creators on separate names. The name stays in the target's folder because a hard link cannot
  // cross file systems.
  std::string temp = path.string() + ".tmp-" + std::to_string(::getpid()) + "-";
  for (unsigned char b : tag) temp += "0123456789abcdef"[b >> 4], temp += "0123456789abcdef"[b & 15];

  Status outcome;
  {
    // O_EXCL refuses a name that already exists, and mode 0600 applies from creation, so the key
    // is not readable by other users at any moment. The block closes the file before it is linked.
    Descriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      sodium_memzero(key.data(), key.size());
      return fail("create data protection key failed: " + os_error(errno));
    }
    std::size_t written = 0;
    while (written < key.size() && outcome) {
      const ssize_t n = ::write(fd.get(), key.data() + written, key.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0)
        outcome = fail("create data protection key failed: " + os_error(errno));
      else
        written += static_cast<std::size_t>(n);
    }
    // The key must reach the disk before the link gives it its final name; otherwise a crash could
    // leave an empty or short file there, which read_key rejects for good.
    if (outcome && ::fsync(fd.get()) != 0) outcome = fail("create data protection key failed: " + os_error(errno));
  }
  // The local copy is no longer needed: load_key reads the file again, which may hold another
  // creator's key.
  sodium_memzero(key.data(), key.size());
  if (outcome && ::link(temp.c_str(), path.c_str()) != 0) {
    // EEXIST: another creator won; its key is the one to use.
    if (errno != EEXIST) outcome = fail("create data protection key failed: " + os_error(errno));
  }
  ::unlink(temp.c_str());
  return outcome;
}

class KeyFileProtector final : public DataProtector {
 public:
  explicit KeyFileProtector(std::filesystem::path key_file) : key_file_(std::move(key_file)) {}
  ~KeyFileProtector() override {
    // sodium_memzero is used because a plain memset just before destruction may be optimised away.
    if (key_) sodium_memzero(key_->data(), key_->size());
  }

  Result<std::string> protect(std::string_view clear) const override {
    const Key key = QUILLO_TRY(load_key());
    // Layout is nonce, ciphertext, tag. Five clear bytes give 24 + 5 + 16 = 45 bytes, which become
    // 60 Base64 characters behind the 4-character prefix.
    std::string sealed(kNonceBytes + clear.size() + kTagBytes, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    // Each value gets a fresh random nonce, since reusing one under the same key would break the
    // encryption. XChaCha20's 24-byte nonce is long enough to pick at random.
    randombytes_buf(out, kNonceBytes);
    unsigned long long sealed_length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        out + kNonceBytes, &sealed_length, reinterpret_cast<const unsigned char*>(clear.data()), clear.size(),
        reinterpret_cast<const unsigned char*>(kPrefix.data()), kPrefix.size(), nullptr, out, key.data());
    sealed.resize(kNonceBytes + sealed_length);
    return std::string(kPrefix) + base64_encode(sealed);
  }

  Result<std::string> unprotect(std::string_view stored) const override {
    if (!stored.starts_with(kPrefix)) return std::string(stored);
    const std::optional<std::string> sealed = base64_decode(stored.substr(kPrefix.size()));
    // Text that has the prefix but is not valid Base64, or is too short for a nonce and a tag,
    // counts as clear text. These checks come before load_key, so clear values need no key file.
    // Exactly 40 bytes is valid and decrypts to an empty string.
    if (!sealed || sealed->size() < kNonceBytes + kTagBytes) return std::string(stored);

    const Key key = QUILLO_TRY(load_key());
    const auto* in = reinterpret_cast<const unsigned char*>(sealed->data());
    std::string clear(sealed->size() - kNonceBytes - kTagBytes, '\0');
    unsigned long long clear_length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(clear.data()), &clear_length,
                                                   nullptr, in + kNonceBytes, sealed->size() - kNonceBytes,
                                                   reinterpret_cast<const unsigned char*>(kPrefix.data()),
                                                   kPrefix.size(), in, key.data()) != 0) {
      return fail("decrypt failed: the value was not protected with this user's key or is damaged");
    }
    clear.resize(clear_length);
    return clear;
  }

 private:
  Result<Key> load_key() const {
    // Held during the file work too, so threads sharing this protector load the key once. A
    // failure is not cached, and the next call tries again.
    std::lock_guard lock(mutex_);
    if (key_) return *key_;
    // Must come before the first use of libsodium, including the random bytes in publish_new_key.
    // It returns 1 when already initialised, so only a negative result is an error.
    if (sodium_init() < 0) return fail("load data protection key failed: libsodium could not start");
    auto existing = QUILLO_TRY(read_key(key_file_));
    if (!existing) {
      // Whether this call or a racing one wrote the key, the file now holds the winner's.
      QUILLO_TRY_STATUS(publish_new_key(key_file_));
      existing = QUILLO_TRY(read_key(key_file_));
    }
    if (existing) {
      key_ = *existing;
      return *key_;
    }
    return fail("load data protection key failed: the key file vanished while it was created");
  }

  std::filesystem::path key_file_;
  mutable std::mutex mutex_;
  mutable std::optional<Key> key_;
};

}  // namespace

std::shared_ptr<DataProtector> make_key_file_protector(std::filesystem::path key_file) {
  return std::make_shared<KeyFileProtector>(std::move(key_file));
}

std::shared_ptr<DataProtector> user_data_protector(const std::filesystem::path& app_data_dir) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::shared_ptr<DataProtector>> protectors;
  std::lock_guard lock(mutex);
  // Paths are compared as spelled, so two spellings of one folder get two protectors, which still
  // agree through the same key file.
  auto& protector = protectors[app_data_dir];
  if (!protector) protector = make_key_file_protector(app_data_dir / kKeyFileName);
  return protector;
}

}  // namespace quillo::platform
