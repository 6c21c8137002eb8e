// Package signatures made by the minisign tool, checked against the configured key.
#include <gtest/gtest.h>

#include "common/base64.h"
#include "desktop_updater/minisign.h"
#include "updater_fixture.h"

namespace quillo::desktop_updater {
namespace {

using testing::MinisignKey;

// Follows a package signature through strict Base64 decoding, parsing of the signature text, and
// verification against the public key and the offered version. Keys and signatures come from the
// minisign program itself, so the fixture tests need it on the machine. Damaged input is made by
// decoding a good key or signature, changing one part and encoding it again. Failures are compared
// by their text, so rewording a message breaks these tests.
TEST(UpdaterBase64, StrictDecoding) {
  EXPECT_EQ(decode_base64_strict("aGk=").value(), "hi");
  EXPECT_EQ(decode_base64_strict("aGk/").value(), "hi?");
  EXPECT_EQ(decode_base64_strict("").value(), "");
  // Five symbols leave one over, whose 6 bits cannot fill a byte, hence a length error, while
  // "aGk" could be complete and only lacks its padding. In "aGl=" the "l" is value 37, binary
  // 100101, and its two lowest bits belong to no byte; they must be zero, as in "k", 100100.
  const std::pair<const char*, const char*> refused[] = {
      {"aG k=", "Invalid symbol 32, offset 2."},
      {"aGk-", "Invalid symbol 45, offset 3."},
      {"a=Gk", "Invalid symbol 61, offset 1."},
      {"aGkhY", "Invalid input length: 5"},
      {"aGk", "Invalid padding"},
      {"aGk==", "Invalid padding"},
      {"aGl=", "Invalid last symbol 108, offset 2."},
  };
  for (const auto& [text, error] : refused) {
    const auto decoded = decode_base64_strict(text);
    ASSERT_FALSE(decoded) << text;
    EXPECT_EQ(decoded.error(), error) << text;
  }
}

// GoogleTest builds a new fixture for each TEST_F, so every test signs with a key pair of its own.
class UpdaterSignature : public ::testing::Test {
 protected:
  MinisignKey key;
  const std::string package = "MZ" + std::string(100000, '\x5a') + "installer";
};

TEST_F(UpdaterSignature, PrehashedAndLegacySignaturesVerify) {
  for (const bool legacy : {false, true}) {
    const std::string signature = key.sign(package, legacy);
    // The tool marks the algorithm: "ED" prehashed, "Ed" legacy.
    const auto parsed = parse_signature(decode_base64_strict(signature).value()).value();
    // Signing without the legacy flag gives the prehashed form, so the two flags are opposites.
    EXPECT_EQ(parsed.prehashed, !legacy);
    EXPECT_TRUE(verify_update_signature(package, signature, key.pubkey_base64(), "1.5.0", false)) << legacy;
  }
}

TEST_F(UpdaterSignature, RefusesWhatDoesNotMatch) {
  const std::string pubkey = key.pubkey_base64();
  const std::string signature = key.sign(package);
  const std::string legacy_signature = key.sign(package, true);
  std::string tampered = package;
  // Flips one bit in the filler, 0x5a to 0x5b, and leaves the length as it was, so only the
  // content can give the change away.
  tampered[5000] ^= 1;
  const MinisignKey other;
  // The trusted comment edited after signing: the global signature no longer holds.
  std::string text = decode_base64_strict(signature).value();
  // The leading newline keeps the search from matching inside "untrusted comment: ". The searched
  // text is 18 characters long, so the position lands on the first character of the comment's
  // value.
  const auto at = text.find("\ntrusted comment: ") + 18;
  const std::string edited = base64_encode(text.replace(at, 0, "version:9.9.9\t"));

  struct Case {
    std::string package, signature, pubkey, text;
  };
  // A foreign key gets its own message, apart from a failed verification. The last rows fail
  // before any signature is checked: "QUJD" is valid Base64 but decodes to just "ABC", and the
  // inner key line "UldRAAAA" decodes to six bytes, fewer than the 42 of a minisign public key.
  const Case cases[] = {
      {tampered, signature, pubkey, "The signature verification failed"},
      {tampered, legacy_signature, pubkey, "The signature verification failed"},
      {package + "x", signature, pubkey, "The signature verification failed"},
      {"", signature, pubkey, "The signature verification failed"},
      {package, other.sign(package), pubkey, "The signature was created with a different key than the one provided"},
      {package, signature, other.pubkey_base64(),
       "The signature was created with a different key than the one provided"},
      {package, edited, pubkey, "The signature verification failed"},
      {package, signature, "not base64!", "Invalid symbol 32, offset 3."},
      {package, "QUJD", pubkey, "Invalid encoding in minisign data"},
      {package, signature, base64_encode("untrusted comment: x\nUldRAAAA\n"), "Invalid encoding in minisign data"},
  };
  for (const auto& c : cases) {
    const auto verified = verify_update_signature(c.package, c.signature, c.pubkey, "1.5.0", false);
    // Stops here on an unexpected success, since the next line reads an error that would not
    // exist.
    ASSERT_FALSE(verified) << c.text;
    EXPECT_EQ(verified.error(), c.text);
  }

  // Decoded bytes that are not UTF-8 text: the text names the Base64 it was given.
  const std::string binary = base64_encode("\xff\xfe");
  // The byte 0xff never occurs in UTF-8, so the Base64 layer passes and the text check after it
  // must refuse.
  const auto not_text = verify_update_signature(package, binary, pubkey, "1.5.0", false);
  ASSERT_FALSE(not_text);
  EXPECT_NE(not_text.error().find("`" + binary + "`"), std::string::npos) << not_text.error();
  EXPECT_NE(not_text.error().find("not UTF-8"), std::string::npos) << not_text.error();
}

TEST_F(UpdaterSignature, AlgorithmTexts) {
  std::string key_text = decode_base64_strict(key.pubkey_base64()).value();
  const auto line = key_text.find('\n') + 1;
  const auto end = key_text.find('\n', line);
  // There are two Base64 layers: one around the whole key file, and one on its second line, which
  // holds the key bytes.
  std::string raw = decode_base64_strict(key_text.substr(line, end - line)).value();
  // The second byte belongs to the algorithm mark. Changing it keeps the length, so the key still
  // decodes and only the mark is wrong.
  raw[1] = 'X';
  const auto verified =
      verify_update_signature(package, key.sign(package),
                              base64_encode(key_text.replace(line, end - line, base64_encode(raw))), "1.5.0", false);
  EXPECT_EQ(verified.error(), "Unexpected signature algorithm");

  std::string sig_text = decode_base64_strict(key.sign(package)).value();
  const auto sig_line = sig_text.find('\n') + 1;
  const auto sig_end = sig_text.find('\n', sig_line);
  std::string sig_raw = decode_base64_strict(sig_text.substr(sig_line, sig_end - sig_line)).value();
  // Turns the mark "ED" into "Ex". The parser alone refuses it, with no key or package involved.
  sig_raw[1] = 'x';
  EXPECT_EQ(parse_signature(sig_text.replace(sig_line, sig_end - sig_line, base64_encode(sig_raw))).error(),
            "This signature algorithm is not supported by this implementation");
}

TEST_F(UpdaterSignature, SignedVersionMustMatchTheOffer) {
  const std::string pubkey = key.pubkey_base64();
  struct Case {
    std::optional<std::string> comment;
    std::string offered;
    std::optional<std::string> error;
  };
  // Fields of the trusted comment are separated by tabs. A leading "v" is ignored, but build
  // metadata counts, so 1.5.0+1 does not match an offer of 1.5.0. A comment that names no version
  // passes here because the last argument of the call below is false.
  const Case cases[] = {
      {"timestamp:1\tversion:1.5.0", "1.5.0", std::nullopt},
      {"version:v1.5.0\tfile:x", "1.5.0", std::nullopt},
      {"version:1.5.0+0", "1.5.0+0", std::nullopt},
      {"timestamp:1\tfile:x", "1.5.0", std::nullopt},
      {std::nullopt, "1.5.0", std::nullopt},
      {"file:version:1.5.1", "1.5.0", std::nullopt},  // only a field that begins with it counts
      {"version:1.5.1", "1.5.0",
       "The update was signed for version 1.5.1 but the update endpoint announced version 1.5.0. The endpoint "
       "response may have been tampered with to force installing a different release."},
      {"version:1.5.0+1", "1.5.0",
       "The update was signed for version 1.5.0+1 but the update endpoint announced version 1.5.0. The endpoint "
       "response may have been tampered with to force installing a different release."},
      {"version:nightly", "nightly", std::nullopt},  // not versions: compared as texts
      {"version:nightly-2", "nightly",
       "The update was signed for version nightly-2 but the update endpoint announced version nightly. The endpoint "
       "response may have been tampered with to force installing a different release."},
  };
  for (const auto& c : cases) {
    const auto verified =
        verify_update_signature(package, key.sign(package, false, c.comment), pubkey, c.offered, false);
    if (c.error) {
      // The comment can be dereferenced because each case that expects an error also sets one.
      ASSERT_FALSE(verified) << *c.comment;
      EXPECT_EQ(verified.error(), *c.error);
    } else {
      EXPECT_TRUE(verified) << c.comment.value_or("(default comment)") << ": " << verified.error();
    }
  }
  // With the last argument true, a missing version is refused, although the same kind of comment
  // passes in the cases above.
  const auto required = verify_update_signature(package, key.sign(package, false, "file:x"), pubkey, "1.5.0", true);
  ASSERT_FALSE(required);
  EXPECT_TRUE(required.error().starts_with("The update signature does not specify the version it was signed for"));
}

}  // namespace
}  // namespace quillo::desktop_updater
