/*
 * Checks base64 in both directions against known pairs, including padding and binary bytes, and
 * that malformed text is refused.
 */
#include <gtest/gtest.h>

#include "common/base64.h"

namespace quillo {
namespace {

TEST(Base64, RoundTripsAndRejectsMalformed) {
  // The explicit length 3 keeps the zero byte inside the last input.
  const std::pair<std::string, std::string> known[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xff\x00\x10", 3), "/wAQ"}};
  for (const auto& [plain, encoded] : known) {
    EXPECT_EQ(base64_encode(plain), encoded);
    EXPECT_EQ(base64_decode(encoded), plain);
  }
  for (const char* bad : {"Zg=", "Z===", "Zg==Zg==", "Zm9*", "=Zm9"}) EXPECT_FALSE(base64_decode(bad)) << bad;
}

}  // namespace
}  // namespace quillo
