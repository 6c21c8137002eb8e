/*
 * Helpers for UTF-8 text that work on bytes and keep no state. Trimming and white_space_at decode
 * code points with decode_at and look them up in is_white_space. Validation and lossy repair
 * instead step through the text by the signed length from utf8_sequence, which is never 0, so
 * their loops always advance. Case folding and markup escaping touch ASCII bytes only.
 */
#include "common/text.h"

#include <algorithm>
#include <cstdint>

namespace quillo {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

// Decodes the code point starting at `i`; sets `length` (0 when the bytes are not UTF-8).
char32_t decode_at(std::string_view text, std::size_t i, std::size_t& length) {
  const auto byte = [&](std::size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
  if (n == 0 || i + n > text.size()) return length = 0, 0;
  // The mask keeps the lead byte's payload bits, and each later byte adds six: E3 80 80 starts
  // with 3 and ends as U+3000.
  char32_t c = n == 1 ? lead : lead & (0x7f >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return length = 0, 0;
    c = (c << 6) | (byte(i + k) & 0x3f);
  }
  length = n;
  return c;
}

// Start of the code point that ends just before `end`.
std::size_t previous_start(std::string_view text, std::size_t end) {
  // Needs end > 0. It steps back over at most three continuation bytes, as a sequence has no more
  // than four bytes.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<uint8_t>(text[start]) & 0xc0) == 0x80) --start;
  return start;
}

}  // namespace

std::string_view trim_text(std::string_view text) {
  std::size_t begin = 0, length = 0;
  while (begin < text.size() && is_white_space(decode_at(text, begin, length)) && length > 0) begin += length;
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = previous_start(text, end);
    const char32_t c = decode_at(text, start, length);
    // The decoded character must end exactly at end. This stops at stray bytes, and also when
    // previous_start went back past begin into white space already trimmed.
    if (length != end - start || !is_white_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::size_t white_space_at(std::string_view text, std::size_t i) {
  std::size_t length = 0;
  // Reads the byte at i unchecked, so i must be below text.size().
  const char32_t c = decode_at(text, i, length);
  return length > 0 && is_white_space(c) ? length : 0;
}

int utf8_sequence(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = at(i);
  if (lead < 0x80) return 1;
  int length = 0;
  uint8_t low = 0x80, high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    // The narrower second-byte ranges shut out overlong forms (E0, F0), surrogates (ED) and values
    // above U+10FFFF (F4).
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return -1;
  }
  for (int k = 1; k < length; ++k) {
    if (i + k >= text.size()) return -k;
    const uint8_t b = at(i + k);
    const bool ok = k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xbf);
    // The k bytes before the bad one form the ill-formed prefix: E2 82 41 gives -2, so the 41 is
    // read again as a character of its own.
    if (!ok) return -k;
  }
  return length;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const int length = utf8_sequence(text, i);
    if (length < 0) return false;
    i += length;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t run = 0;  // start of the valid bytes not yet copied
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<uint8_t>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const int length = utf8_sequence(bytes, i);
    if (length > 0) {
      i += length;
      continue;
    }
    // Copies the valid run up to the bad bytes; moving run past them afterwards keeps them out of
    // the result.
    text.append(bytes.substr(run, i - run));
    text += "\xEF\xBF\xBD";
    i += -length;
    run = i;
  }
  text.append(bytes.substr(run));
  return text;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // Sizes are compared first because std::equal reads as many bytes from b as a holds.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

std::string escape_markup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      // An ampersand that already begins an entity is escaped again, so apply this once per text.
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace quillo
