/*
 * Turns a JSON value into the phrase that a type-mismatch message needs. invalid_type_text puts
 * the expected type after the phrase from describe_json_value, which switches on the stored type.
 * Numbers and booleans show their value between backquotes, strings pass through cut_utf8 and then
 * quoted_text, and arrays and objects are named without their contents.
 */
#include "common/json_description.h"

#include <charconv>
#include <cstdio>
#include <string_view>

namespace quillo {
namespace {

// The shortest text that reads back as `value`, laid out as Ryu does: a whole
// number keeps ".0", magnitudes beyond 1e16 or below 1e-5 take an exponent.
std::string shortest_float(double value) {
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  std::string out;
  if (text.starts_with('-')) out += '-', text.remove_prefix(1);
  const std::size_t e = text.find('e');
  // The point is dropped so that it can be placed anew: 1234.5 arrives as 1.2345e+03 and leaves
  // digits 12345 and exponent 3.
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits += c;
  int exponent = 0;
  std::string_view exponent_text = text.substr(e + 1);
  // from_chars accepts a minus sign but no plus; with the plus left in, the parse would fail and
  // the exponent stay 0.
  if (exponent_text.starts_with('+')) exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

  const int length = static_cast<int>(digits.size());
  const int kk = exponent + 1;  // digits before the decimal point
  if (kk >= length && kk <= 16) {
    // Zeros fill the gap up to the point: 1500 has digits 15 and kk 4, so two are added. Zero
    // arrives as 0e+00 and gives 0.0.
    out += digits + std::string(static_cast<std::size_t>(kk - length), '0') + ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(kk)) + "." + digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    // 0.00015 has digits 15 and kk -3, so three zeros go between the point and the digits.
    out += "0." + std::string(static_cast<std::size_t>(-kk), '0') + digits;
  } else {
    out += digits.substr(0, 1);
    if (length > 1) out += "." + digits.substr(1);
    // kk - 1 is the parsed exponent again, now without plus or padding: 1e+16 becomes 1e16.
    out += "e" + std::to_string(kk - 1);
  }
  return out;
}

// Strings longer than this are quoted only so far, then "…": a failure text never
// echoes a huge value back.
constexpr std::size_t kQuotedBytes = 100;

// At most `limit` bytes of UTF-8 text, never ending inside a character.
std::string_view cut_utf8(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte left out. While it is a continuation byte, the cut would split a
  // character, so it moves back to the lead byte: a three-byte character at 99 to 101 gives a cut
  // at 99.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
  return text.substr(0, end);
}

// Double quotes with quotes, backslashes and control characters escaped.
std::string quoted_text(std::string_view text) {
  const auto hex_escape = [](unsigned code) {
    char escaped[16];
    std::snprintf(escaped, sizeof escaped, "\\u{%x}", code);
    return std::string(escaped);
  };
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0xc2 && i + 1 < text.size()) {  // U+0080..U+009F are control characters too
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f) {
        out += hex_escape(next);
        ++i;
        continue;
      }
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f)
          out += hex_escape(c);
        else
          out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + shortest_float(value.get<double>()) + "`";
    case nlohmann::json::value_t::string: {
      const std::string& text = value.get_ref<const std::string&>();
      // The limit counts bytes before escaping, so the quoted form can be longer: 100 newlines
      // take 200 characters.
      const std::string_view shown = cut_utf8(text, kQuotedBytes);
      if (shown.size() == text.size()) return "string " + quoted_text(text);
      std::string cut = quoted_text(shown);
      // Goes in before the closing quote, and after escaping.
      cut.insert(cut.size() - 1, "…");
      return "string " + cut;
    }
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "bytes";
  }
}

std::string invalid_type_text(const nlohmann::json& value, const char* expected) {
  return "invalid type: " + describe_json_value(value) + ", expected " + expected;
}

}  // namespace quillo
