/*
 * Decodes minisign key and signature files and checks an update package against them. Input for an
 * install is Base64 of whole files, so decoding happens twice: once to get the file's text, then
 * again for the lines that hold binary fields. The parsers settle the layout and copy bytes into
 * fixed arrays, and verify_minisign does the cryptography. verify_update_signature chains these
 * steps and compares versions last, because the trusted comment means nothing until its global
 * signature has been checked.
 */
#include "desktop_updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "common/text.h"
#include "desktop_updater/version.h"

namespace quillo::desktop_updater {
namespace {

constexpr const char* kInvalidEncoding = "Invalid encoding in minisign data";
constexpr const char* kUnexpectedAlgorithm = "Unexpected signature algorithm";
constexpr const char* kOtherKey = "The signature was created with a different key than the one provided";
constexpr const char* kUnsupportedAlgorithm = "This signature algorithm is not supported by this implementation";
constexpr const char* kVerificationFailed = "The signature verification failed";

int symbol_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Base64 text that must decode to UTF-8 (the text of a minisign file).
Result<std::string> decode_file_text(std::string_view base64) {
  std::string text = QUILLO_TRY(decode_base64_strict(base64));
  if (!is_valid_utf8(text))
    return fail("failed to decode the base64 text `" + std::string(base64) +
                "`: it is not UTF-8 text. Use the whole contents of the signature file that the signing tool wrote "
                "(the .minisig file, or the .pub file for the public key), encoded as base64.");
  return text;
}

// The lines of a minisign file, without line ends.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The lines are views into `text`, which must outlive them. A final line end opens no further
  // line: "a\r\nb\n" gives "a" and "b". Empty lines in between are kept, so the parsers can count
  // on fixed positions.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return lines;
}

// One Base64 line of binary data of exactly `size` bytes.
std::optional<std::string> binary_line(std::string_view line, std::size_t size) {
  auto bytes = decode_base64_strict(line);
  // The exact size lets the callers cut fields at fixed offsets without further checks. Bad Base64
  // and a wrong length both end as nullopt.
  if (!bytes || bytes->size() != size) return std::nullopt;
  return std::move(*bytes);
}

// Copies N bytes without looking at the length of `bytes`, so the caller must pass at least N; the
// parsers fix the size through binary_line first.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, std::string_view bytes) {
  std::memcpy(out.data(), bytes.data(), N);
}

void ensure_sodium() {
  static const int ready = sodium_init();
  (void)ready;  // 1 when already initialised elsewhere; -1 cannot happen on supported systems
}

bool ed25519_valid(const std::array<std::uint8_t, 64>& signature, const unsigned char* message, std::size_t length,
                   const std::array<std::uint8_t, 32>& key) {
  return crypto_sign_verify_detached(signature.data(), message, length, key.data()) == 0;
}

}  // namespace

// Drops the '=' signs at the end, checks symbols and lengths, then packs six bits per symbol into
// bytes. "TWE=" has the values 19, 22 and 4, which give "Ma" and two spare zero bits; "TWF="
// differs only in the spare bits and is refused. Empty text gives an empty string.
Result<std::string> decode_base64_strict(std::string_view text) {
  std::size_t data_end = text.size();
  while (data_end > 0 && text[data_end - 1] == '=') --data_end;
  for (std::size_t i = 0; i < data_end; ++i)
    if (symbol_value(static_cast<unsigned char>(text[i])) < 0)
      return fail("Invalid symbol " + std::to_string(static_cast<unsigned char>(text[i])) + ", offset " +
                  std::to_string(i) + ".");
  const std::size_t symbols = data_end;
  // One symbol beyond a full group of four holds six bits, too few for a byte.
  if (symbols % 4 == 1) return fail("Invalid input length: " + std::to_string(symbols));
  const std::size_t padding = text.size() - data_end;
  // Two symbols in the last group need two signs, three need one. The outer % 4 turns the 4 of a
  // full group into 0, so "====" fails.
  if (padding != (4 - symbols % 4) % 4) return fail("Invalid padding");

  std::string out;
  out.reserve(symbols / 4 * 3 + 2);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (std::size_t i = 0; i < symbols; ++i) {
    // High bits fall off the unsigned buffer without harm, since at most the low 12 are still to
    // be read.
    buffer = (buffer << 6) | static_cast<std::uint32_t>(symbol_value(static_cast<unsigned char>(text[i])));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  // The bits left over carry no data and must be zero.
  if (bits > 0 && (buffer & ((1u << bits) - 1)) != 0)
    return fail("Invalid last symbol " + std::to_string(static_cast<unsigned char>(text[symbols - 1])) + ", offset " +
                std::to_string(symbols - 1) + ".");
  return out;
}

Result<MinisignPublicKey> parse_public_key(std::string_view text) {
  const auto lines = lines_of(text);
  if (lines.size() < 2 || !lines[0].starts_with("untrusted comment: ")) return fail(kInvalidEncoding);
  // 2 bytes of algorithm, 8 of key id and 32 of key make 42. Later lines are ignored.
  const auto bytes = binary_line(lines[1], 42);
  if (!bytes) return fail(kInvalidEncoding);
  if (bytes->substr(0, 2) != "Ed") return fail(kUnexpectedAlgorithm);
  MinisignPublicKey key;
  copy_into(key.key_id, std::string_view(*bytes).substr(2, 8));
  copy_into(key.key, std::string_view(*bytes).substr(10, 32));
  return key;
}

Result<MinisignSignature> parse_signature(std::string_view text) {
  const auto lines = lines_of(text);
  if (lines.size() < 4 || !lines[0].starts_with("untrusted comment: ") || !lines[2].starts_with("trusted comment: "))
    return fail(kInvalidEncoding);
  // 2 bytes of algorithm, 8 of key id and 64 of signature make 74. The global signature on the
  // fourth line has no algorithm or id of its own.
  const auto bytes = binary_line(lines[1], 74);
  const auto global = binary_line(lines[3], 64);
  if (!bytes || !global) return fail(kInvalidEncoding);
  MinisignSignature signature;
  const std::string_view algorithm = std::string_view(*bytes).substr(0, 2);
  if (algorithm == "ED")
    signature.prehashed = true;
  else if (algorithm == "Ed")
    signature.prehashed = false;
  else
    return fail(kUnsupportedAlgorithm);
  copy_into(signature.key_id, std::string_view(*bytes).substr(2, 8));
  copy_into(signature.signature, std::string_view(*bytes).substr(10, 64));
  // Copied because the result may outlive `text`, and kept byte for byte because the global
  // signature is computed over exactly this text.
  signature.trusted_comment = std::string(lines[2].substr(std::strlen("trusted comment: ")));
  copy_into(signature.global_signature, *global);
  return signature;
}

Status verify_minisign(std::string_view data, const MinisignSignature& signature, const MinisignPublicKey& key) {
  ensure_sodium();
  // The id is only a label and proves nothing; comparing it first gives a wrong key its own
  // message.
  if (signature.key_id != key.key_id) return fail(kOtherKey);
  bool valid = false;
  if (signature.prehashed) {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    static_assert(sizeof hash == 64);
    // The null key of length 0 selects the plain, unkeyed hash.
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
    valid = ed25519_valid(signature.signature, hash, sizeof hash, key.key);
  } else {
    valid =
        ed25519_valid(signature.signature, reinterpret_cast<const unsigned char*>(data.data()), data.size(), key.key);
  }
  if (!valid) return fail(kVerificationFailed);
  // The global signature covers the signature and the trusted comment together.
  std::string signed_comment(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
  // The order is part of what was signed: 64 signature bytes, then the comment without its prefix.
  // A comment taken from another package's signature file therefore fails here.
  signed_comment += signature.trusted_comment;
  if (!ed25519_valid(signature.global_signature, reinterpret_cast<const unsigned char*>(signed_comment.data()),
                     signed_comment.size(), key.key))
    return fail(kVerificationFailed);
  return {};
}

Status verify_update_signature(std::string_view package, std::string_view signature_base64,
                               std::string_view pubkey_base64, std::string_view version, bool require_signed_version) {
  const MinisignPublicKey key = QUILLO_TRY(parse_public_key(QUILLO_TRY(decode_file_text(pubkey_base64))));
  const MinisignSignature signature = QUILLO_TRY(parse_signature(QUILLO_TRY(decode_file_text(signature_base64))));
  QUILLO_TRY_STATUS(verify_minisign(package, signature, key));

  // The trusted comment may name the version it was signed for ("version:1.5.0").
  std::optional<std::string_view> signed_version;
  std::string_view fields = signature.trusted_comment;
  // Fields are separated by tabs and the first that starts with "version:" wins. For
  // "a:1\tversion:1.5.0" the first pass drops "a:1" and the tab, and the second finds "1.5.0".
  while (!signed_version) {
    const auto tab = fields.find('\t');
    if (const std::string_view field = fields.substr(0, tab); field.starts_with("version:"))
      signed_version = field.substr(std::strlen("version:"));
    if (tab == std::string_view::npos) break;
    fields.remove_prefix(tab + 1);
  }
  if (!signed_version) {
    if (!require_signed_version) return {};
    return fail(
        "The update signature does not specify the version it was signed for, which `requireSignedVersion` requires. "
        "Re-sign and re-publish this release, or disable `requireSignedVersion`.");
  }
  const auto ours = parse_version(strip_v_prefix(version));
  const auto theirs = parse_version(strip_v_prefix(*signed_version));
  // When both parse they are compared as versions, so "v1.5.0" and "1.5.0" agree. If either does
  // not, the texts must be equal as written, leading "v" included.
  const bool same = ours && theirs ? *ours == *theirs : *signed_version == version;
  if (!same)
    return fail("The update was signed for version " + std::string(*signed_version) +
                " but the update endpoint announced version " + std::string(version) +
                ". The endpoint response may have been tampered with to force installing a different release.");
  return {};
}

}  // namespace quillo::desktop_updater
