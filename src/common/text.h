#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace quillo {

// Removes Unicode White_Space at both ends of UTF-8 text (U+0009..U+000D, U+0020,
// U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000);
// not U+001C..U+001F and not U+FEFF.
std::string_view trim_text(std::string_view text);
// Byte length of the White_Space character (as trim_text counts it) at `i`, or 0.
std::size_t white_space_at(std::string_view text, std::size_t i);

// Length of the well-formed UTF-8 sequence at `i`, or the length of its maximal
// ill-formed prefix as a negative number (at least 1 byte).
int utf8_sequence(std::string_view text, std::size_t i);
bool is_valid_utf8(std::string_view text);
// Each maximal ill-formed subsequence becomes one U+FFFD, a sequence cut short at
// the end included.
std::string lossy_utf8(std::string_view bytes);

// Equal once A-Z are folded to a-z; every other byte compares as it is.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// Text for a field read as XML-like markup (a desktop notification's body): & < > " '
// become entities, every other byte stays.
std::string escape_markup(std::string_view text);

}  // namespace quillo
