#include <gtest/gtest.h>

#include "common/strict_json.h"
#include "platform/core/ipc.h"

namespace quillo {
namespace {

TEST(StrictJson, ReportsDuplicatesWithTheirPath) {
  auto parsed = parse_json_strict(R"({"cmd":"x","args":{"a":1,"r":{"k":1,"k":2},"list":[{"z":1,"z":2}],"a":3}})");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->duplicates,
            (std::vector<std::vector<std::string>>{{"args", "r", "k"}, {"args", "list", "z"}, {"args", "a"}}));
  EXPECT_TRUE(parse_json_strict(R"({"a":{"b":1},"c":{"b":2}})")->duplicates.empty());
}

TEST(StrictJson, BuildsTheValueThePlainParseBuilds) {
  for (const char* text :
       {"0", "-1.5e3", "\"a\\u00e9\\ud83d\\ude00\"", "null", "[]", "{}", "[[],[[1]],{},[{}]]",
        R"({"a":[1,{"b":[true,false,null]},"x"],"c":{"d":{"e":18446744073709551615}},"f":-9223372036854775808})",
        R"({"k":1,"k":{"deep":[1]},"k":[2]})", R"([{"a":1,"a":2},{"a":3}])"}) {
    const auto parsed = parse_json_strict(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed->value, nlohmann::json::parse(text)) << text;
  }
}

TEST(StrictJson, DeepNestingIsRefused) {
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parse_json_strict(nested(kMaxJsonDepth)));
  auto deep = parse_json_strict(nested(kMaxJsonDepth + 1));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error(), "nesting deeper than 128 levels");
  EXPECT_FALSE(parse_json_strict(nested(200000)));  // would overflow the stack when copied
  // The text is read to its end: a syntax error past the depth is the one reported.
  const auto broken = parse_json_strict(std::string(kMaxJsonDepth + 1, '[') + "1,]");
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("[json.exception.parse_error.101]")) << broken.error();
}

TEST(StrictJson, MalformedTextFailsWithoutThrowing) {
  for (const char* bad : {"", "{", R"({"a":1e400})", "[1,]", "nul", "{\"a\":1} x"})
    EXPECT_FALSE(parse_json_strict(bad)) << bad;
}

TEST(InvokeMessage, ArgumentsAndTheirDefects) {
  auto request = platform::parse_invoke_message(
      R"({"cmd":"c","args":{"count":1,"count":2,"record":{"account":"a","account":"b"}}})");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->cmd, "c");
  EXPECT_EQ(request->arg_defects, (std::map<std::string, std::string>{{"count", "duplicate field `count`"},
                                                                      {"record", "duplicate field `account`"}}));
  EXPECT_TRUE(platform::parse_invoke_message(R"({"cmd":"c"})")->args.is_object());
  EXPECT_TRUE(platform::parse_invoke_message(R"({"cmd":"c","args":null})")->args.is_object());
  for (const char* bad :
       {R"({"args":{}})", R"({"cmd":1})", R"({"cmd":"c","args":[1]})", R"([])", R"({"cmd":"c","args":{"n":1e999}})"})
    EXPECT_FALSE(platform::parse_invoke_message(bad)) << bad;
}

}  // namespace
}  // namespace quillo
