#pragma once
// Minisign signatures of update packages, checked with libsodium: Ed25519 over the
// package ("Ed", legacy) or over its BLAKE2b-512 hash ("ED", prehashed), and the
// global signature that binds the trusted comment to them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quillo::desktop_updater {

// Standard Base64 (RFC 4648 alphabet, the padding present, unused low bits zero).
// Errors: "Invalid symbol {byte}, offset {i}.", "Invalid input length: {n}",
// "Invalid last symbol {byte}, offset {i}.", "Invalid padding".
Result<std::string> decode_base64_strict(std::string_view text);

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = true;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // without "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// The text of a minisign public key file / signature file.
Result<MinisignPublicKey> parse_public_key(std::string_view text);
Result<MinisignSignature> parse_signature(std::string_view text);

// Checks `data` against the signature and the key, the trusted comment included.
Status verify_minisign(std::string_view data, const MinisignSignature& signature, const MinisignPublicKey& key);

// The install's check of a downloaded package: the configured key and the
// manifest's signature (each Base64 of the file's text), then the version that the
// trusted comment names, if any, against the offered `version`.
Status verify_update_signature(std::string_view package, std::string_view signature_base64,
                               std::string_view pubkey_base64, std::string_view version, bool require_signed_version);

}  // namespace quillo::desktop_updater
