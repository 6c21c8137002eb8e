// Decoding the `record` argument of upsert_remembered_account.
#include "storage/remembered_account_input.h"
#include "common/json_description.h"

#include <gtest/gtest.h>

namespace quillo::storage {
namespace {

constexpr auto kNone = std::nullopt;

// An optional member that is absent or null decodes to no value, while "" stays an empty text.
// Names match by exact case, so "Uid":5 is an unknown member and its number does no harm. Nothing
// is trimmed or refused as blank here: " a " and "" pass, and the store deals with them later. The
// array form takes its five elements by position.
TEST(StorageAccountInput, AcceptedForms) {
  struct Case {
    const char* json;
    RememberedAccountInput expected;
  };
  const Case cases[] = {
      {R"({"account":"a","password":"p"})", {"a", "p", kNone, kNone, kNone}},
      {R"({"account":"a","password":"p","uid":null,"avatar":null,"name":null})", {"a", "p", kNone, kNone, kNone}},
      {R"({"account":" a ","password":"","uid":"1","avatar":"","name":"N"})", {" a ", "", "1", "", "N"}},
      {R"({"account":"","password":""})", {"", "", kNone, kNone, kNone}},
      {R"({"account":"a","password":"p","extra":[1,{"x":2}],"Uid":5,"other":{}})", {"a", "p", kNone, kNone, kNone}},
      {R"({"account":"a\"\\\n","password":"\u00e9"})", {"a\"\\\n", "\u00e9", kNone, kNone, kNone}},
      {R"(["a","p",null,null,null])", {"a", "p", kNone, kNone, kNone}},
      {R"(["a","p","u","av","n"])", {"a", "p", "u", "av", "n"}},
  };
  for (const auto& c : cases) {
    auto decoded = remembered_account_input_from_json(nlohmann::json::parse(c.json));
    ASSERT_TRUE(decoded) << c.json << ": " << decoded.error();
    EXPECT_EQ(*decoded, c.expected) << c.json;
  }
}

// The texts are compared in full, so both the wording and the choice of the first error are part
// of the contract. For objects a wrong type wins over a missing member: {"uid":5} complains about
// the 5, not about the absent account. In {"password":2,"account":1} the 1 is reported although
// password is written first, because nlohmann::json keeps its keys sorted.
TEST(StorageAccountInput, RefusedForms) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Arrays are judged element by element before their length counts: [7] is a type error, not
  // length 1, and ["a",null,null] stops at the null password. The optional elements may be null
  // but not left off, so four are too few. Six get a different message from the short ones.
  const Case cases[] = {
      // The record itself of the wrong kind.
      {"null", "invalid type: null, expected struct RememberedAccountInput"},
      {R"("a")", "invalid type: string \"a\", expected struct RememberedAccountInput"},
      {"true", "invalid type: boolean `true`, expected struct RememberedAccountInput"},
      {"12", "invalid type: integer `12`, expected struct RememberedAccountInput"},
      // Missing members: account before password.
      {R"({"account":"a"})", "missing field `password`"},
      {R"({})", "missing field `account`"},
      {R"({"password":"p"})", "missing field `account`"},
      {R"({"Account":"a","password":"p"})", "missing field `account`"},
      // Type errors come before missing members, in byte order of the keys.
      {R"({"account":null,"password":"p"})", "invalid type: null, expected a string"},
      {R"({"uid":5})", "invalid type: integer `5`, expected a string"},
      {R"({"password":2,"account":1})", "invalid type: integer `1`, expected a string"},
      {R"({"account":"a","password":"p","name":false})", "invalid type: boolean `false`, expected a string"},
      {R"({"account":"a","password":"p","avatar":[]})", "invalid type: sequence, expected a string"},
      {R"({"account":"a","password":{}})", "invalid type: map, expected a string"},
      // Array form.
      {R"([])", "invalid length 0, expected struct RememberedAccountInput with 5 elements"},
      {R"(["a"])", "invalid length 1, expected struct RememberedAccountInput with 5 elements"},
      {R"(["a","p"])", "invalid length 2, expected struct RememberedAccountInput with 5 elements"},
      {R"(["a","p",null,null])", "invalid length 4, expected struct RememberedAccountInput with 5 elements"},
      {R"(["a","p",null,null,null,null])", "invalid length 6, expected fewer elements in array"},
      {R"([7])", "invalid type: integer `7`, expected a string"},
      {R"(["a",null,null])", "invalid type: null, expected a string"},
      {R"(["a","p",1.5])", "invalid type: floating point `1.5`, expected a string"},
  };
  for (const auto& c : cases) {
    auto decoded = remembered_account_input_from_json(nlohmann::json::parse(c.json));
    // Must hold before error() is read, as a decoded record carries no error.
    ASSERT_FALSE(decoded) << c.json;
    EXPECT_EQ(decoded.error(), c.error) << c.json;
  }
}

// Integers keep their digits over the full signed and unsigned 64-bit ranges. One past the
// largest, 18446744073709551616, is parsed as a floating point number and shows its rounded form.
TEST(StorageAccountInput, DescribesValuesAsTheErrorsNameThem) {
  struct Case {
    const char* json;
    const char* description;
  };
  const Case cases[] = {
      {"null", "null"},
      {"false", "boolean `false`"},
      {"-5", "integer `-5`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"-9223372036854775808", "integer `-9223372036854775808`"},
      {"18446744073709551616", "floating point `1.8446744073709552e19`"},
      {"1.0", "floating point `1.0`"},
      {"2.5", "floating point `2.5`"},
      {"-0.5", "floating point `-0.5`"},
      {"1e2", "floating point `100.0`"},
      {"1e15", "floating point `1000000000000000.0`"},
      {"1e16", "floating point `1e16`"},
      {"1e100", "floating point `1e100`"},
      {"0.0001", "floating point `0.0001`"},
      {"0.000001", "floating point `1e-6`"},
      {"1.25e-7", "floating point `1.25e-7`"},
      {"0.0", "floating point `0.0`"},
      {R"("plain")", "string \"plain\""},
      {R"("q\"b\\n\nt\tc\u0001d\u007fe\u0085é")", "string \"q\\\"b\\\\n\\nt\\tc\\u{1}d\\u{7f}e\\u{85}é\""},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(quillo::describe_json_value(nlohmann::json::parse(c.json)), c.description) << c.json;
}

}  // namespace
}  // namespace quillo::storage
