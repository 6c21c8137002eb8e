#pragma once
#include <string>
#include <string_view>

namespace quillo {

// Removes Unicode White_Space at both ends of UTF-8 text (U+0009..U+000D, U+0020,
// U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000);
// not U+001C..U+001F and not U+FEFF.
std::string_view trim_text(std::string_view text);

}  // namespace quillo
