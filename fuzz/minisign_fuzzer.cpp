// Minisign files and their Base64 as the install reads them: the input split at
// its first NUL into a signature text and a public key text. Parsing never fails
// without a text, and a random signature never verifies.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/base64.h"
#include "desktop_updater/minisign.h"
#include "fuzz_require.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace du = quillo::desktop_updater;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view signature = input.substr(0, split);
  const std::string_view key = split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);

  if (auto decoded = du::decode_base64_strict(signature)) {
    require(quillo::base64_encode(*decoded) == signature, "Base64 that decodes does not encode back to itself");
  } else {
    require(!decoded.error().empty(), "failure without a text");
  }
  if (auto parsed = du::parse_signature(signature); !parsed) require(!parsed.error().empty(), "failure without a text");
  if (auto parsed = du::parse_public_key(key); !parsed) require(!parsed.error().empty(), "failure without a text");
  const auto verified = du::verify_update_signature("package", quillo::base64_encode(std::string(signature)),
                                                    quillo::base64_encode(std::string(key)), "1.5.0", false);
  require(!verified, "a signature made by no key verified");
  require(!verified.error().empty(), "failure without a text");
  return 0;
}
