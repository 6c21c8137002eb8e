/*
 * Parses, prints and orders semantic versions. The parsing helpers share one string_view that each
 * shortens by what it has consumed, so parse_version reads as the grammar from left to right and
 * whatever remains is the point of the error. Comparison works on the parsed parts: the three
 * numbers, then the pre-release, then the build metadata as a last tie-break, which gives a full
 * order where the semver standard ignores the build.
 */
#include "desktop_updater/version.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <utility>

namespace quillo::desktop_updater {
namespace {

enum class Part { Major, Minor, Patch, Pre, Build };

const char* part_name(Part part) {
  switch (part) {
    case Part::Major:
      return "major version number";
    case Part::Minor:
      return "minor version number";
    case Part::Patch:
      return "patch version number";
    case Part::Pre:
      return "pre-release identifier";
    case Part::Build:
      return "build metadata";
  }
  return "";
}

// The character at the start of `text` (one UTF-8 sequence) in single quotes,
// with the escapes a reader expects for quotes, backslashes and controls.
std::string quoted_char(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  // The lead byte tells the length of the UTF-8 sequence, so a character such as 'é' (0xC3 0xA9)
  // is shown whole. A stray continuation byte counts as one. `text` must not be empty, which the
  // callers test first.
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  length = std::min(length, text.size());
  std::string shown;
  switch (lead) {
    case '\'':
      shown = "\\'";
      break;
    case '\\':
      shown = "\\\\";
      break;
    case '\n':
      shown = "\\n";
      break;
    case '\r':
      shown = "\\r";
      break;
    case '\t':
      shown = "\\t";
      break;
    case '\0':
      shown = "\\0";
      break;
    default:
      if (lead < 0x20 || lead == 0x7F) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "\\u{%x}", lead);
        shown = hex;
      } else {
        shown = std::string(text.substr(0, length));
      }
  }
  return "'" + shown + "'";
}

// Never returns success: it only picks the message, depending on whether the text ended or holds a
// wrong character.
Status end_or_char(std::string_view rest, Part part, const char* relation) {
  if (rest.empty()) return fail(std::string("unexpected end of input while parsing ") + part_name(part));
  return fail("unexpected character " + quoted_char(rest) + relation + part_name(part));
}

Result<std::uint64_t> number(std::string_view& text, Part part) {
  std::size_t length = 0;
  std::uint64_t value = 0;
  while (length < text.size() && text[length] >= '0' && text[length] <= '9') {
    // A zero value after at least one digit means the number began with 0, so "0" passes and "01"
    // fails at its second digit.
    if (length > 0 && value == 0) return fail(std::string("invalid leading zero in ") + part_name(part));
    const auto digit = static_cast<std::uint64_t>(text[length] - '0');
    // Tests before multiplying, as the product could wrap. With value 1844674407370955161 the
    // digit 5 gives exactly u64::MAX and passes; for the digit 6 the limit drops to
    // 1844674407370955160 and the number is refused.
    if (value > (UINT64_MAX - digit) / 10)
      return fail(std::string("value of ") + part_name(part) + " exceeds u64::MAX");
    value = value * 10 + digit;
    ++length;
  }
  if (length == 0) {
    // end_or_char always fails, so this leaves the function and the code below runs with at least
    // one digit.
    QUILLO_TRY_STATUS(end_or_char(text, part, " while parsing "));
  }
  text.remove_prefix(length);
  return value;
}

Status dot(std::string_view& text, Part part) {
  if (!text.empty() && text[0] == '.') {
    text.remove_prefix(1);
    return {};
  }
  return end_or_char(text, part, " after ");
}

bool identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// Dot-separated identifiers up to the first character that cannot belong to them.
Result<std::string> identifiers(std::string_view& text, Part part) {
  // `taken` covers the finished segments with their dots and `segment` the one being read. A dot
  // always asks for another segment, so "rc." and "rc..1" both fail as empty.
  std::size_t taken = 0;
  for (;;) {
    std::size_t segment = 0;
    bool has_non_digit = false;
    while (taken + segment < text.size() && identifier_char(text[taken + segment])) {
      has_non_digit |= !(text[taken + segment] >= '0' && text[taken + segment] <= '9');
      ++segment;
    }
    if (segment == 0) return fail(std::string("empty identifier segment in ") + part_name(part));
    // Only purely numeric pre-release segments are held to this: "01" fails, while "0", "0a" and
    // the build segment "01" pass. compare_pre depends on it.
    if (part == Part::Pre && segment > 1 && !has_non_digit && text[taken] == '0')
      return fail(std::string("invalid leading zero in ") + part_name(part));
    taken += segment;
    if (taken < text.size() && text[taken] == '.') {
      ++taken;
      continue;
    }
    break;
  }
  std::string result(text.substr(0, taken));
  text.remove_prefix(taken);
  return result;
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view next_identifier(std::string_view& rest) {
  const auto dot_at = rest.find('.');
  const std::string_view head = rest.substr(0, dot_at);
  // After the last identifier the rest becomes empty, which is what ends the loops of both
  // comparisons.
  rest = dot_at == std::string_view::npos ? std::string_view{} : rest.substr(dot_at + 1);
  return head;
}

std::strong_ordering compare_pre(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return a.empty() <=> b.empty();  // a release ranks above its pre-releases
  while (!a.empty() && !b.empty()) {
    const std::string_view x = next_identifier(a), y = next_identifier(b);
    const bool x_numeric = all_digits(x), y_numeric = all_digits(y);
    std::strong_ordering order = std::strong_ordering::equal;
    // Compares size first and digits second, which orders numbers of any length without converting
    // them: "9" comes before "10" because 1 is less than 2.
    if (x_numeric && y_numeric)
      order = std::pair(x.size(), x) <=> std::pair(y.size(), y);  // no leading zeros here
    else if (x_numeric != y_numeric)
      order = x_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    else
      order = x <=> y;
    if (order != 0) return order;
  }
  // All shared identifiers were equal, so the side with some left ranks higher: "alpha" comes
  // before "alpha.1".
  return !a.empty() <=> !b.empty();
}

std::strong_ordering compare_build(std::string_view a, std::string_view b) {
  // The reverse of compare_pre: a version without build metadata ranks below the same version with
  // it.
  if (a.empty() || b.empty()) return !a.empty() <=> !b.empty();
  while (!a.empty() && !b.empty()) {
    const std::string_view x = next_identifier(a), y = next_identifier(b);
    const bool x_numeric = all_digits(x), y_numeric = all_digits(y);
    std::strong_ordering order = std::strong_ordering::equal;
    if (x_numeric && y_numeric) {
      // Build numbers may have leading zeros, so these are cut before the comparison. For "000"
      // nothing is found and min turns npos into the size, which leaves an empty view that ranks
      // below any other number. "007" and "7" tie here and are separated by length below.
      const std::string_view xv = x.substr(std::min(x.find_first_not_of('0'), x.size()));
      const std::string_view yv = y.substr(std::min(y.find_first_not_of('0'), y.size()));
      order = std::pair(xv.size(), xv) <=> std::pair(yv.size(), yv);
      if (order == 0) order = x.size() <=> y.size();  // same value: fewer leading zeros first
    } else if (x_numeric != y_numeric) {
      order = x_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    } else {
      order = x <=> y;
    }
    if (order != 0) return order;
  }
  return !a.empty() <=> !b.empty();
}

}  // namespace

std::string Version::to_string() const {
  std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) text += "-" + pre;
  if (!build.empty()) text += "+" + build;
  return text;
}

Result<Version> parse_version(std::string_view text) {
  if (text.empty()) return fail("empty string, expected a semver version");
  Version version;
  version.major = QUILLO_TRY(number(text, Part::Major));
  QUILLO_TRY_STATUS(dot(text, Part::Major));
  version.minor = QUILLO_TRY(number(text, Part::Minor));
  QUILLO_TRY_STATUS(dot(text, Part::Minor));
  version.patch = QUILLO_TRY(number(text, Part::Patch));
  // Remembers the part read last, so that "1.2.3-rc!" is reported as '!' after the pre-release
  // identifier and "1.2.3!" as after the patch number.
  Part last = Part::Patch;
  if (!text.empty() && text[0] == '-') {
    text.remove_prefix(1);
    version.pre = QUILLO_TRY(identifiers(text, Part::Pre));
    last = Part::Pre;
  }
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    version.build = QUILLO_TRY(identifiers(text, Part::Build));
    last = Part::Build;
  }
  if (!text.empty()) return fail("unexpected character " + quoted_char(text) + " after " + part_name(last));
  return version;
}

std::string_view strip_v_prefix(std::string_view text) {
  // min covers text made up only of "v" characters, or empty text, where npos would be out of
  // range for substr. "vv1.2" gives "1.2"; a capital "V" stays. The result is a view into the
  // argument.
  return text.substr(std::min(text.find_first_not_of('v'), text.size()));
}

std::strong_ordering compare_versions(const Version& a, const Version& b) {
  if (auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); order != 0)
    return order;
  // Reached only with equal numbers, so 1.5.1-rc.1 still ranks above 1.5.0 while 1.5.0-rc.1 ranks
  // below it.
  if (auto order = compare_pre(a.pre, b.pre); order != 0) return order;
  return compare_build(a.build, b.build);
}

}  // namespace quillo::desktop_updater
