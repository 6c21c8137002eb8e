/*
 * Parses, edits and serialises URLs by the rules of the URL Standard. UrlParser::run walks the
 * cleaned input with a state machine, fills the components of a Url and hands hosts to the domain,
 * IPv4 and IPv6 helpers; serialise then joins the components into href_. The components are the
 * source of truth: href_ and the two path offsets are derived from them, so a change to a
 * component has to be followed by serialise. Relative input is resolved inside the same state
 * machine by copying parts of the base. Failures travel back as error texts.
 */
#include "common/url.h"

#include <idn2.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string>

namespace quillo::url {

namespace {

constexpr std::string_view kEmptyHost = "empty host";
constexpr std::string_view kIdnaError = "invalid international domain name";
constexpr std::string_view kInvalidPort = "invalid port number";
constexpr std::string_view kInvalidIpv4 = "invalid IPv4 address";
constexpr std::string_view kInvalidIpv6 = "invalid IPv6 address";
constexpr std::string_view kInvalidDomainCharacter = "invalid domain character";
constexpr std::string_view kNoBase = "relative URL without a base";
constexpr std::string_view kOpaqueBase = "relative URL with a cannot-be-a-base base";
constexpr std::string_view kOverflow = "URLs more than 4 GB are not supported";

// The path offsets in Url are stored as 32-bit values, so this is the greatest length whose
// offsets still fit.
constexpr std::size_t kMaxLength = std::numeric_limits<std::uint32_t>::max();

std::unexpected<std::string> error(std::string_view text) { return fail(std::string(text)); }

// --- character classes -----------------------------------------------------------

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// The caller must have checked is_hex first: other characters yield a meaningless number. Example:
// 'F' is lowered to 'f', and 'f' - 'a' + 10 gives 15.
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  return to_lower(c) - 'a' + 10;
}

bool is_forbidden_host(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}
// Applied to a domain after percent-decoding. A '%' still present at that point was not part of a
// valid escape, or was itself written as "%25", so it is refused here although opaque hosts may
// contain it.
bool is_forbidden_domain(unsigned char c) { return is_forbidden_host(c) || c <= 0x1f || c == '%' || c == 0x7f; }

// The percent-encode sets, as predicates over one byte of UTF-8 (every byte of a
// non-ASCII code point is encoded in all of them).
enum class EncodeSet { kC0Control, kFragment, kQuery, kSpecialQuery, kPath, kUserinfo };

// The first test covers controls, DEL and all bytes of non-ASCII characters, so the switch decides
// only about printable ASCII. No set contains '%', which means that escapes already in the input
// pass through unchanged and are not encoded twice.
bool in_set(unsigned char c, EncodeSet set) {
  if (c <= 0x1f || c > 0x7e) return true;
  switch (set) {
    case EncodeSet::kC0Control:
      return false;
    case EncodeSet::kFragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::kQuery:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::kSpecialQuery:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '\'';
    case EncodeSet::kPath:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '^' || c == '`' || c == '{' ||
             c == '}';
    case EncodeSet::kUserinfo:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '^' || c == '`' || c == '{' ||
             c == '}' || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' ||
             c == ']' || c == '|';
  }
  return false;
}

// Writes one byte either as it stands or as '%' and two upper-case digits. A space in the path set
// has the halves 2 and 0 and becomes "%20".
void append_encoded(std::string& out, unsigned char c, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (in_set(c, set)) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xf];
  } else {
    out += static_cast<char>(c);
  }
}

void append_encoded(std::string& out, std::string_view text, EncodeSet set) {
  for (char c : text) append_encoded(out, static_cast<unsigned char>(c), set);
}

// --- UTF-8 -------------------------------------------------------------------------

// Decodes UTF-8; every ill-formed sequence becomes U+FFFD (the WHATWG decoder's
// rule: the maximal subpart is replaced).
std::u32string utf8_decode(std::string_view text) {
  // One code point takes at least one byte, so the byte count is an upper bound for the
  // reservation.
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += b;
      ++i;
      continue;
    }
    int need = 0;
    char32_t cp = 0;
    // The allowed range of the next continuation byte. It is narrowed for the first one after
    // certain lead bytes: E0 and F0 exclude overlong forms, ED excludes surrogates and F4 excludes
    // values above U+10FFFF.
    unsigned char lower = 0x80, upper = 0xbf;
    if (b >= 0xc2 && b <= 0xdf) {
      need = 1;
      cp = b & 0x1f;
    } else if (b >= 0xe0 && b <= 0xef) {
      need = 2;
      cp = b & 0x0f;
      if (b == 0xe0) lower = 0xa0;
      if (b == 0xed) upper = 0x9f;
    } else if (b >= 0xf0 && b <= 0xf4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xf0) lower = 0x90;
      if (b == 0xf4) upper = 0x8f;
    } else {
      // Continuation bytes without a lead, C0, C1 and F5 to FF cannot start a sequence, so just
      // this one byte is replaced.
      out += U'\uFFFD';
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      if (j >= text.size()) {
        ok = false;
        break;
      }
      unsigned char n = static_cast<unsigned char>(text[j]);
      if (n < lower || n > upper) {
        ok = false;
        break;
      }
      // The narrowed range holds for the first continuation byte alone; later ones may use the
      // full 80 to BF.
      lower = 0x80;
      upper = 0xbf;
      cp = (cp << 6) | (n & 0x3f);
    }
    out += ok ? cp : U'\uFFFD';
    // A byte that broke the sequence has not been consumed, as j still points at it, so it is
    // decoded afresh. For E2 28 A1 the output is U+FFFD, then '(', then U+FFFD for the stray A1.
    // Since j is at least i + 1, the loop moves on even after a failure.
    i = j;
  }
  return out;
}

// Picks the shortest form for the code point and does no range check, so the caller must pass a
// valid scalar value. U+00FC is 0xFC: C0 | 3 and 80 | 3C give the bytes C3 BC.
void utf8_append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

std::string utf8_encode(std::u32string_view text) {
  std::string out;
  for (char32_t cp : text) utf8_append(out, cp);
  return out;
}

// --- Punycode (RFC 3492) --------------------------------------------------------------

constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700, kInitialBias = 72, kInitialN = 128;

// Computes the next bias from the last delta. The first delta is damped more strongly, since it
// also spans the jump from 128 to the first code point. The loop limit is 35 * 26 / 2 = 455.
// Encoder and decoder must pass the same arguments at the same step, or their digit thresholds
// drift apart.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

char encode_digit(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

// Copies the ASCII characters first, then inserts the others in order of code point, writing each
// position as a variable-length number. The "xn--" prefix is left to the caller. For "bücher" the
// result is "bcher-kva". Returns nullopt when the 32-bit delta would overflow.
std::optional<std::string> punycode_encode(std::u32string_view input) {
  std::string out;
  for (char32_t c : input)
    if (c < 0x80) out += static_cast<char>(c);
  const std::uint32_t basic = static_cast<std::uint32_t>(out.size());
  std::uint32_t handled = basic;
  if (basic > 0) out += '-';
  std::uint32_t n = kInitialN, delta = 0, bias = kInitialBias;
  while (handled < input.size()) {
    // Finds the smallest code point not yet handled. One exists while handled is below the input
    // size, so m gets a real value.
    std::uint32_t m = std::numeric_limits<std::uint32_t>::max();
    for (char32_t c : input)
      if (c >= n && c < m) m = c;
    // Skipping from n to m passes handled + 1 insertion points per code point. In "bücher" that is
    // (252 - 128) * 6 = 744. The product is formed in 64 bits so that the check on the next line
    // sees the overflow before it happens.
    const std::uint64_t step = static_cast<std::uint64_t>(m - n) * (handled + 1);
    if (step > std::numeric_limits<std::uint32_t>::max() - delta) return std::nullopt;
    delta += static_cast<std::uint32_t>(step);
    n = m;
    for (char32_t c : input) {
      // Smaller characters are already in the output, and each one passed moves the insertion
      // point by one. In "bücher" the 'b' takes delta from 744 to 745.
      if (c < n && ++delta == 0) return std::nullopt;
      if (c == n) {
        std::uint32_t q = delta;
        for (std::uint32_t k = kBase;; k += kBase) {
          // The threshold is k - bias held between 1 and 26. A digit below it ends the number,
          // which is how the decoder finds the boundaries without separators. With delta 745 and
          // bias 72 the digits are 10, 21 and 0, written as "kva".
          const std::uint32_t t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
          if (q < t) break;
          out += encode_digit(t + (q - t) % (kBase - t));
          q = (q - t) / (kBase - t);
        }
        out += encode_digit(q);
        bias = adapt(delta, handled + 1, handled == basic);
        delta = 0;
        ++handled;
      }
    }
    ++delta;
    ++n;
  }
  return out;
}

// The inverse of punycode_encode, taking the text without "xn--". What precedes the last '-' is
// literal ASCII; the rest is a series of insertions. Bad digits, truncated numbers, overflow and
// code points that are not scalar values give nullopt.
std::optional<std::u32string> punycode_decode(std::string_view input) {
  std::u32string out;
  std::size_t begin = 0;
  if (auto dash = input.rfind('-'); dash != std::string_view::npos) {
    for (std::size_t i = 0; i < dash; ++i) {
      if (static_cast<unsigned char>(input[i]) >= 0x80) return std::nullopt;
      out += static_cast<char32_t>(input[i]);
    }
    begin = dash + 1;
  }
  std::uint32_t n = kInitialN, i = 0, bias = kInitialBias;
  for (std::size_t in = begin; in < input.size();) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      // The input ended inside a number, as no digit below its threshold has been seen yet.
      if (in >= input.size()) return std::nullopt;
      const char c = input[in++];
      std::uint32_t digit;
      if (c >= 'a' && c <= 'z')
        digit = c - 'a';
      else if (c >= 'A' && c <= 'Z')
        digit = c - 'A';
      else if (c >= '0' && c <= '9')
        digit = c - '0' + 26;
      else
        return std::nullopt;
      // Tests by division before adding digit * w, so i cannot wrap; w is at least 1 throughout.
      if (digit > (std::numeric_limits<std::uint32_t>::max() - i) / w) return std::nullopt;
      i += digit * w;
      const std::uint32_t t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
      if (digit < t) break;
      if (w > std::numeric_limits<std::uint32_t>::max() / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    // The count includes the character about to be inserted, which is also the number of places it
    // can go.
    const std::uint32_t length = static_cast<std::uint32_t>(out.size()) + 1;
    bias = adapt(i - old_i, length, old_i == 0);
    if (i / length > std::numeric_limits<std::uint32_t>::max() - n) return std::nullopt;
    // The accumulated i holds both the code point step and the position. For "bcher-kva" it is 745
    // with length 6: 745 / 6 = 124 takes n from 128 to 252, the 'ü', and 745 % 6 = 1 puts it after
    // the 'b'.
    n += i / length;
    i %= length;
    if (n > 0x10ffff || (n >= 0xd800 && n <= 0xdfff)) return std::nullopt;
    out.insert(out.begin() + i, static_cast<char32_t>(n));
    // The next insertion is counted from the place after this character, which lets equal code
    // points follow with small deltas.
    ++i;
  }
  return out;
}

// --- IDNA ----------------------------------------------------------------------------

bool is_ascii(std::u32string_view text) {
  return std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80; });
}

bool starts_with_xn(std::string_view label) {
  return label.size() >= 4 && to_lower(label[0]) == 'x' && to_lower(label[1]) == 'n' && label[2] == '-' &&
         label[3] == '-';
}

// Runs libidn2's ToASCII over one label; the A-label or libidn2's status.
std::optional<std::string> run_idn2(std::u32string_view label, int flags, int& status) {
  char* out = nullptr;
  // No A-label round trip: it refuses ASCII such as "!" that UTS #46 lets through
  // without the STD3 rules; A-labels are checked in valid_a_label instead.
  status = idn2_to_ascii_8z(utf8_encode(label).c_str(), &out, flags | IDN2_NO_ALABEL_ROUNDTRIP);
  if (status != IDN2_OK) return std::nullopt;
  std::string result(out);
  idn2_free(out);
  return result;
}

// UTS #46 ToASCII of one label through libidn2: mapping, normalisation and the
// validity rules, nontransitional. libidn2 departs from UTS #46 in two ways that
// the URL Standard notices, and both are undone here:
// - it always applies the IDNA2008 hyphen rules (the URL Standard sets
//   CheckHyphens=false): such a label is run again inside letters ("aaa" + label
//   + "a", which keeps its own characters off positions 1, 3, 4 and the end);
// - in nontransitional mode it also refuses what IDNA2008 disallows (symbols such
//   as U+2603), where UTS #46 allows them; its transitional mode follows UTS #46
//   and differs only on the deviation characters, so those stand in as unused
//   letters during that run (labels with ZWJ/ZWNJ are left refused).
// The result is then decoded, unwrapped and encoded again.
std::optional<std::string> idn2_label(std::u32string_view label) {
  // run_idn2 passes a NUL-terminated string, so an embedded NUL would cut the label short and
  // validate only its first part.
  if (label.find(U'\0') != std::u32string_view::npos) return std::nullopt;
  std::u32string work(label);
  bool wrapped = false;
  int flags = IDN2_NONTRANSITIONAL;
  std::array<std::pair<char32_t, char32_t>, 2> stand_ins{};  // {deviation, stand-in}
  std::size_t substituted = 0;
  std::array<std::ptrdiff_t, 2> counts{};
  std::optional<std::string> ascii;
  // Three rounds are enough: one plain run plus one for each of the two adjustments, wrapping and
  // the transitional mode. Each adjustment is made at most once, and a refusal that neither can
  // answer returns from the last branch.
  for (int round = 0; round < 3 && !ascii; ++round) {
    int status = 0;
    ascii = run_idn2(wrapped ? U"aaa" + work + U"a" : work, flags, status);
    if (ascii) break;
    if ((status == IDN2_2HYPHEN || status == IDN2_HYPHEN_STARTEND) && !wrapped) {
      wrapped = true;
    } else if (status == IDN2_DISALLOWED && flags == IDN2_NONTRANSITIONAL) {
      if (work.find_first_of(U"\u200C\u200D") != std::u32string::npos) return std::nullopt;
      // Caseless letters that no other character maps to.
      static constexpr char32_t kCandidates[] = {U'\u0298', U'\u02A1', U'\u02A2', U'\u02AD'};
      for (char32_t deviation : {U'\u00DF', U'\u03C2'}) {
        if (work.find(deviation) == std::u32string::npos) continue;
        for (char32_t candidate : kCandidates) {
          const bool used = label.find(candidate) != std::u32string_view::npos ||
                            (substituted > 0 && stand_ins[0].second == candidate);
          if (used) continue;
          stand_ins[substituted++] = {deviation, candidate};
          // The count is taken before the replacement, so that it can be compared after the run.
          counts[substituted - 1] = std::count(work.begin(), work.end(), deviation);
          std::replace(work.begin(), work.end(), deviation, candidate);
          break;
        }
      }
      flags = IDN2_TRANSITIONAL;
    } else {
      return std::nullopt;
    }
  }
  if (!ascii) return std::nullopt;
  if (!wrapped && substituted == 0) return ascii;

  std::u32string mapped;
  std::string_view text = *ascii;
  if (text.find('.') != std::string_view::npos) return std::nullopt;  // mapped to several labels
  if (starts_with_xn(text)) {
    auto decoded = punycode_decode(text.substr(4));
    if (!decoded) return std::nullopt;
    mapped = std::move(*decoded);
  } else {
    for (char c : text) mapped += static_cast<char32_t>(c);
  }
  if (wrapped) {
    if (mapped.size() < 4 || mapped.substr(0, 3) != U"aaa" || mapped.back() != U'a') return std::nullopt;
    // Drops three letters in front and one at the end. For a wrapped "ü-" the decoded text is
    // "aaaü-a" with six characters, and substr(3, 2) gives "ü-" back.
    mapped = mapped.substr(3, mapped.size() - 4);
    // Inside the letters a leading combining mark went unnoticed.
    int status = 0;
    if (!mapped.empty() && !run_idn2(mapped.substr(0, 1), IDN2_TRANSITIONAL, status) &&
        status == IDN2_LEADING_COMBINING)
      return std::nullopt;
  }
  for (std::size_t i = 0; i < substituted; ++i) {
    if (std::count(mapped.begin(), mapped.end(), stand_ins[i].second) != counts[i]) return std::nullopt;
    std::replace(mapped.begin(), mapped.end(), stand_ins[i].second, stand_ins[i].first);
  }
  // Mapping can turn a non-ASCII label into plain ASCII, such as fullwidth letters. That form
  // takes no "xn--" prefix.
  if (is_ascii(mapped)) {
    std::string out;
    for (char32_t c : mapped) out += static_cast<char>(c);
    return out;
  }
  auto encoded = punycode_encode(mapped);
  if (!encoded) return std::nullopt;
  return "xn--" + *encoded;
}

// An ASCII label beginning "xn--" must decode to a valid, already mapped label.
bool valid_a_label(std::string_view lower) {
  // Longer ones cannot come back from libidn2, which keeps labels to 63 bytes; this
  // also keeps the quadratic decoder away from huge labels.
  if (lower.size() > 63) return false;
  auto decoded = punycode_decode(lower.substr(4));
  // An A-label must encode something beyond ASCII, so "xn--" alone or with just ASCII content is
  // refused.
  if (!decoded || decoded->empty() || is_ascii(*decoded)) return false;
  auto again = idn2_label(*decoded);
  return again && *again == lower;
}

bool is_label_separator(char32_t c) { return c == U'.' || c == U'\u3002' || c == U'\uFF0E' || c == U'\uFF61'; }

// The URL Standard's "domain to ASCII" with beStrict false: UTS #46 ToASCII with
// CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength off, nontransitional.
Result<std::string> domain_to_ascii(std::u32string_view domain) {
  std::string result;
  std::size_t start = 0;
  // Runs one step past the end, so that the last label is closed like the others.
  for (std::size_t i = 0; i <= domain.size(); ++i) {
    if (i < domain.size() && !is_label_separator(domain[i])) continue;
    if (start > 0) result += '.';
    std::u32string_view label = domain.substr(start, i - start);
    std::string ascii;
    if (is_ascii(label)) {
      for (char32_t c : label) ascii += to_lower(static_cast<char>(c));
      if (starts_with_xn(ascii) && !valid_a_label(ascii)) return error(kIdnaError);
    } else {
      auto mapped = idn2_label(label);
      if (!mapped) return error(kIdnaError);
      ascii = std::move(*mapped);
      // A label that maps to an A-label form must hold one.
      std::size_t from = 0;
      // The mapped text may itself contain dots, so each piece between them is tested. from ends
      // up at size + 1 after the last piece, which stops the loop.
      while (from <= ascii.size()) {
        std::size_t dot = ascii.find('.', from);
        if (dot == std::string::npos) dot = ascii.size();
        std::string_view part(ascii.data() + from, dot - from);
        if (starts_with_xn(part) && !valid_a_label(part)) return error(kIdnaError);
        from = dot + 1;
      }
    }
    result += ascii;
    start = i + 1;
  }
  // Reached when nothing is left, for example an empty input or a label that maps to nothing. A
  // lone "." still yields ".".
  if (result.empty()) return error(kIdnaError);
  return result;
}

// --- IPv4 ------------------------------------------------------------------------------

// A part's value, or nullopt; values above 2^32 are capped (they fail anyway).
std::optional<std::uint64_t> ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : input) {
    int digit;
    if (radix == 16 && is_hex(c))
      digit = hex_value(c);
    else if (radix == 10 && is_digit(c))
      digit = c - '0';
    else if (radix == 8 && c >= '0' && c <= '7')
      digit = c - '0';
    else
      return std::nullopt;
    value = value * radix + digit;
    // The cap of 2^33 lies above the largest limit in parse_ipv4, 2^32, so a capped value still
    // fails there. It also keeps value * radix within 64 bits however long the input is.
    if (value > (std::uint64_t{1} << 33)) value = std::uint64_t{1} << 33;
  }
  return value;
}

// The result has at least one element, since an empty text gives one empty part; callers rely on
// this when they use back(). A trailing dot yields an empty last part.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  while (true) {
    std::size_t dot = text.find('.', from);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(from));
      return parts;
    }
    parts.push_back(text.substr(from, dot - from));
    from = dot + 1;
  }
}

// Decides whether parse_host must treat a domain as IPv4. One trailing dot is ignored, and the
// last part alone counts: "a.0x1" is a number, "1.a" is not.
bool ends_in_number(std::string_view domain) {
  auto parts = split_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
  return ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view input) {
  auto parts = split_dots(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return error(kInvalidIpv4);
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = ipv4_number(part);
    if (!n) return error(kInvalidIpv4);
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return error(kInvalidIpv4);
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return error(kInvalidIpv4);
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xff);
    if (shift) out += '.';
  }
  return out;
}

// --- IPv6 ------------------------------------------------------------------------------

Result<std::string> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  auto at = [&](std::size_t i) -> char { return i < input.size() ? input[i] : '\0'; };
  const std::size_t n = input.size();
  if (at(p) == ':') {
    if (at(p + 1) != ':') return error(kInvalidIpv6);
    p += 2;
    // compress holds the index of the piece after "::". The increment also sets aside one zero
    // piece, so "::" stands for at least one of them.
    compress = ++piece;
  }
  while (p < n) {
    if (piece == 8) return error(kInvalidIpv6);
    if (input[p] == ':') {
      // A second "::" would leave open how many zeros belong to each.
      if (compress) return error(kInvalidIpv6);
      ++p;
      compress = ++piece;
      continue;
    }
    std::uint32_t value = 0, length = 0;
    while (length < 4 && p < n && is_hex(input[p])) {
      value = value * 16 + hex_value(input[p]);
      ++p;
      ++length;
    }
    if (p < n && input[p] == '.') {
      if (length == 0) return error(kInvalidIpv6);
      // The digits just read as hex are the first decimal number of an embedded IPv4 address, so
      // go back and read them again. The address takes two pieces, which is why piece may be 6 at
      // most.
      p -= length;
      if (piece > 6) return error(kInvalidIpv6);
      int numbers_seen = 0;
      while (p < n) {
        std::optional<std::uint32_t> ipv4_piece;
        if (numbers_seen > 0) {
          if (input[p] == '.' && numbers_seen < 4)
            ++p;
          else
            return error(kInvalidIpv6);
        }
        if (p >= n || !is_digit(input[p])) return error(kInvalidIpv6);
        while (p < n && is_digit(input[p])) {
          const std::uint32_t number = input[p] - '0';
          if (!ipv4_piece)
            ipv4_piece = number;
          else if (*ipv4_piece == 0)
            return error(kInvalidIpv6);
          else
            ipv4_piece = *ipv4_piece * 10 + number;
          if (*ipv4_piece > 255) return error(kInvalidIpv6);
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return error(kInvalidIpv6);
      break;
    } else if (p < n && input[p] == ':') {
      ++p;
      // A single ':' must be followed by another piece; "1:" ends here.
      if (p >= n) return error(kInvalidIpv6);
    } else if (p < n) {
      return error(kInvalidIpv6);
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress) {
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      // Moves the pieces read after "::" to the end, last one first, and brings zeros into the
      // gap. For "1::2" compress is 2 and piece is 3, so the one swap exchanges address[2] with
      // address[7].
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return error(kInvalidIpv6);
  }

  // The first longest run of two or more zero pieces is written as "::".
  std::optional<std::size_t> best;
  // Starting at 1 means a single zero piece is written as "0". The strict comparison below keeps
  // the first of several equally long runs.
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) {
      best = i;
      best_length = j - i;
    }
    i = j;
  }
  std::string out = "[";
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (best == i) {
      // Inside the address the previous piece has already written one ':', so one more completes
      // the "::". At the start both are needed.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string digits;
    std::uint16_t v = address[i];
    do {
      digits.insert(digits.begin(), kHex[v & 0xf]);
      v >>= 4;
    } while (v);
    out += digits;
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

// --- hosts -----------------------------------------------------------------------------

Result<std::string> parse_opaque_host(std::string_view input) {
  for (char c : input)
    if (is_forbidden_host(static_cast<unsigned char>(c))) return error(kInvalidDomainCharacter);
  std::string out;
  append_encoded(out, input, EncodeSet::kC0Control);
  return out;
}

Result<std::string> parse_host(std::string_view input, bool not_special) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return error(kInvalidIpv6);
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  // The bracket test comes first, so IPv6 is recognised for special and other schemes alike, and
  // the colons inside are not taken for forbidden characters.
  if (not_special) return parse_opaque_host(input);
  const std::u32string domain = utf8_decode(percent_decode(input));
  std::string ascii = QUILLO_TRY(domain_to_ascii(domain));
  // The check runs on the decoded and mapped text, because both steps can produce delimiters:
  // "a%2Fb" decodes to "a/b" and is refused here.
  for (char c : ascii)
    if (is_forbidden_domain(static_cast<unsigned char>(c))) return error(kInvalidDomainCharacter);
  if (ends_in_number(ascii)) return parse_ipv4(ascii);
  return ascii;
}

// --- schemes and paths --------------------------------------------------------------------

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) { return s.size() == 2 && is_alpha(s[0]) && s[1] == ':'; }
// The letter and its sign must end the text or be followed by a delimiter: "C:/x" and "C|"
// qualify, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_alpha(s[0]) || (s[1] != ':' && s[1] != '|')) return false;
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// The second argument must already be in lower case, as only the first one is converted.
bool equals_lower(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (to_lower(s[i]) != lower[i]) return false;
  return true;
}
bool is_single_dot(std::string_view s) { return s == "." || equals_lower(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || equals_lower(s, ".%2e") || equals_lower(s, "%2e.") || equals_lower(s, "%2e%2e");
}

// Without the cast a byte from 0x80 on would be negative where char is signed and count as a
// control character.
bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Tabs and newlines go everywhere; C0 controls and spaces only at both ends.
std::string clean_input(std::string_view input, bool trim) {
  if (trim) {
    while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
    while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
  }
  std::string out;
  out.reserve(input.size());
  for (char c : input)
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  return out;
}

}  // namespace

// --- the basic URL parser --------------------------------------------------------------------

enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

struct UrlParser {
  // The input length is tested before any work, and the serialised length again afterwards, since
  // percent-encoding can turn one byte into three.
  static Result<Url> parse(std::string_view input, const Url* base) {
    if (input.size() > kMaxLength) return error(kOverflow);
    Url url;
    QUILLO_TRY_STATUS(run(clean_input(input, true), base, url, std::nullopt));
    url.serialise();
    if (url.href_.size() > kMaxLength) return error(kOverflow);
    return url;
  }

  static bool special(const Url& url) { return special_scheme(url.scheme_); }

  static void copy_authority(Url& url, const Url& base) {
    url.username_ = base.username_;
    url.password_ = base.password_;
    url.host_ = base.host_;
    url.port_ = base.port_;
  }

  // Removes the last segment, as ".." does. For file URLs a lone drive letter such as "C:" stays,
  // so ".." cannot climb above it. An empty path is left as it is.
  static void shorten_path(Url& url) {
    if (url.scheme_ == "file" && url.path_.size() == 1 && is_normalized_windows_drive_letter(url.path_[0])) return;
    if (!url.path_.empty()) url.path_.pop_back();
  }

  // Runs the state machine over the input with tabs and newlines already removed.
  static Status run(std::string_view input, const Url* base, Url& url, std::optional<State> state_override) {
    State state = state_override.value_or(State::kSchemeStart);
    std::string buffer;
    bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
    const std::size_t n = input.size();
    // Bytes are widened as unsigned values from 0 to 255, so -1 cannot collide with one of them.
    // It must be excluded before a cast back to char.
    constexpr int kEof = -1;
    // The query and the fragment start empty when their state is entered.
    auto start_query = [&] {
      url.query_ = std::string();
      state = State::kQuery;
    };
    auto start_fragment = [&] {
      url.fragment_ = std::string();
      state = State::kFragment;
    };
    for (std::size_t p = 0;; ++p) {
      const int c = p < n ? static_cast<unsigned char>(input[p]) : kEof;
      auto remaining_starts = [&](char x) { return p + 1 < n && input[p + 1] == x; };
      switch (state) {
        case State::kSchemeStart:
          if (c != kEof && is_alpha(static_cast<char>(c))) {
            buffer += to_lower(static_cast<char>(c));
            state = State::kScheme;
          } else {
            state = State::kNoScheme;
            --p;
          }
          break;

        case State::kScheme:
          if (c != kEof &&
              (is_alpha(static_cast<char>(c)) || is_digit(static_cast<char>(c)) || c == '+' || c == '-' || c == '.')) {
            buffer += to_lower(static_cast<char>(c));
          } else if (c == ':') {
            url.scheme_ = std::move(buffer);
            buffer.clear();
            if (url.scheme_ == "file") {
              state = State::kFile;
            } else if (special(url) && base && base->scheme_ == url.scheme_) {
              state = State::kSpecialRelativeOrAuthority;
            } else if (special(url)) {
              state = State::kSpecialAuthoritySlashes;
            } else if (remaining_starts('/')) {
              state = State::kPathOrAuthority;
              ++p;
            } else {
              url.opaque_ = true;
              url.opaque_path_.clear();
              state = State::kOpaquePath;
            }
          } else {
            buffer.clear();
            state = State::kNoScheme;
            // What looked like a scheme had no ':' after it, so the input is read again from the
            // start; ++p turns this value into 0.
            p = static_cast<std::size_t>(-1);
          }
          break;

        case State::kNoScheme:
          if (!base) return error(kNoBase);
          // A base such as "mailto:a" has no segments to resolve against, so only a fragment can
          // be added to it.
          if (base->opaque_ && c != '#') return error(kOpaqueBase);
          if (base->opaque_ && c == '#') {
            url.scheme_ = base->scheme_;
            url.opaque_ = true;
            url.opaque_path_ = base->opaque_path_;
            url.query_ = base->query_;
            start_fragment();
          } else if (base->scheme_ != "file") {
            state = State::kRelative;
            --p;
          } else {
            state = State::kFile;
            --p;
          }
          break;

        case State::kSpecialRelativeOrAuthority:
          if (c == '/' && remaining_starts('/')) {
            state = State::kSpecialAuthorityIgnoreSlashes;
            ++p;
          } else {
            state = State::kRelative;
            --p;
          }
          break;

        case State::kPathOrAuthority:
          if (c == '/') {
            state = State::kAuthority;
          } else {
            state = State::kPath;
            --p;
          }
          break;

        case State::kRelative:
          url.scheme_ = base->scheme_;
          if (c == '/') {
            state = State::kRelativeSlash;
          } else if (special(url) && c == '\\') {
            state = State::kRelativeSlash;
          } else {
            copy_authority(url, *base);
            // Starts from the base's path and query. Empty input keeps both, "?x" replaces the
            // query, and a relative path drops the query and the last segment: "c" against
            // "/a/b?q" gives "/a/c".
            url.path_ = base->path_;
            url.query_ = base->query_;
            if (c == '?') {
              start_query();
            } else if (c == '#') {
              start_fragment();
            } else if (c != kEof) {
              url.query_.reset();
              shorten_path(url);
              state = State::kPath;
              --p;
            }
          }
          break;

        case State::kRelativeSlash:
          if (special(url) && (c == '/' || c == '\\')) {
            state = State::kSpecialAuthorityIgnoreSlashes;
          } else if (c == '/') {
            state = State::kAuthority;
          } else {
            copy_authority(url, *base);
            state = State::kPath;
            --p;
          }
          break;

        case State::kSpecialAuthoritySlashes:
          if (c == '/' && remaining_starts('/')) {
            state = State::kSpecialAuthorityIgnoreSlashes;
            ++p;
          } else {
            // Both branches lead to the same state, so missing slashes after a special scheme are
            // tolerated, as in "https:host".
            state = State::kSpecialAuthorityIgnoreSlashes;
            --p;
          }
          break;

        case State::kSpecialAuthorityIgnoreSlashes:
          // Skips any number of slashes and backslashes before the authority.
          if (c != '/' && c != '\\') {
            state = State::kAuthority;
            --p;
          }
          break;

        case State::kAuthority:
          if (c == '@') {
            // An earlier '@' turned out to belong to the credentials, so it is put back in encoded
            // form. For "a@b@c" the user name becomes "a%40b" and the host is "c".
            if (at_sign_seen) buffer.insert(0, "%40");
            at_sign_seen = true;
            for (char b : buffer) {
              // The first ':' separates the name from the password; later ones belong to the
              // password and are encoded.
              if (b == ':' && !password_token_seen) {
                password_token_seen = true;
                continue;
              }
              append_encoded(password_token_seen ? url.password_ : url.username_, static_cast<unsigned char>(b),
                             EncodeSet::kUserinfo);
            }
            buffer.clear();
          } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special(url) && c == '\\')) {
            // Credentials without a host after the '@' are refused, whatever the scheme.
            if (at_sign_seen && buffer.empty()) return error(kEmptyHost);
            // The bytes since the last '@' were the host and port, not credentials. Going back by
            // their number plus one makes ++p land on the first of them, for kHost to read. This
            // works because buffer holds the raw bytes one for one.
            p -= buffer.size() + 1;
            buffer.clear();
            state = State::kHost;
          } else {
            buffer += static_cast<char>(c);
          }
          break;

        case State::kHost:
          // Colons inside "[...]" belong to an IPv6 address and do not start the port.
          if (c == ':' && !inside_brackets) {
            if (buffer.empty()) return error(kEmptyHost);
            url.host_ = QUILLO_TRY(parse_host(buffer, !special(url)));
            buffer.clear();
            state = State::kPort;
          } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special(url) && c == '\\')) {
            --p;
            if (special(url) && buffer.empty()) return error(kEmptyHost);
            url.host_ = QUILLO_TRY(parse_host(buffer, !special(url)));
            buffer.clear();
            state = State::kPathStart;
          } else {
            if (c == '[') inside_brackets = true;
            if (c == ']') inside_brackets = false;
            buffer += static_cast<char>(c);
          }
          break;

        case State::kPort:
          if (c != kEof && is_digit(static_cast<char>(c))) {
            buffer += static_cast<char>(c);
          } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special(url) && c == '\\')) {
            if (!buffer.empty()) {
              std::uint32_t port = 0;
              for (char d : buffer) {
                port = port * 10 + static_cast<std::uint32_t>(d - '0');
                // Checking after each digit keeps the value far below the 32-bit limit, however
                // many digits follow.
                if (port > 65535) return error(kInvalidPort);
              }
              const auto fallback = default_port(url.scheme_);
              if (fallback && *fallback == port)
                url.port_.reset();
              else
                url.port_ = static_cast<std::uint16_t>(port);
              buffer.clear();
            }
            state = State::kPathStart;
            --p;
          } else {
            return error(kInvalidPort);
          }
          break;

        case State::kFile:
          url.scheme_ = "file";
          url.host_ = std::string();
          if (c == '/' || c == '\\') {
            state = State::kFileSlash;
          } else if (base && base->scheme_ == "file") {
            url.host_ = base->host_;
            url.path_ = base->path_;
            url.query_ = base->query_;
            if (c == '?') {
              start_query();
            } else if (c == '#') {
              start_fragment();
            } else if (c != kEof) {
              url.query_.reset();
              // A relative path that names its own drive replaces the base path entirely;
              // otherwise the base just loses its last segment.
              if (!starts_with_windows_drive_letter(input.substr(p)))
                shorten_path(url);
              else
                url.path_.clear();
              state = State::kPath;
              --p;
            }
          } else {
            state = State::kPath;
            --p;
          }
          break;

        case State::kFileSlash:
          if (c == '/' || c == '\\') {
            state = State::kFileHost;
          } else {
            if (base && base->scheme_ == "file") {
              url.host_ = base->host_;
              if (!starts_with_windows_drive_letter(c == kEof ? std::string_view() : input.substr(p)) &&
                  !base->path_.empty() && is_normalized_windows_drive_letter(base->path_[0]))
                url.path_.push_back(base->path_[0]);
            }
            state = State::kPath;
            --p;
          }
          break;

        case State::kFileHost:
          if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
            --p;
            if (!state_override && is_windows_drive_letter(buffer)) {
              state = State::kPath;  // the buffer is kept: it becomes the first segment
            } else if (buffer.empty()) {
              url.host_ = std::string();
              state = State::kPathStart;
            } else {
              std::string host = QUILLO_TRY(parse_host(buffer, !special(url)));
              // For file URLs "localhost" means the same as no host name, so it is stored as the
              // empty host.
              if (host == "localhost") host.clear();
              url.host_ = std::move(host);
              buffer.clear();
              state = State::kPathStart;
            }
          } else {
            buffer += static_cast<char>(c);
          }
          break;

        case State::kPathStart:
          if (special(url)) {
            state = State::kPath;
            if (c != '/' && c != '\\') --p;
          } else if (!state_override && c == '?') {
            start_query();
          } else if (!state_override && c == '#') {
            start_fragment();
          } else if (c != kEof) {
            state = State::kPath;
            if (c != '/') --p;
          } else if (state_override && !url.host_) {
            // A URL without a host needs at least one segment, so set_path with empty text leaves
            // "/" here.
            url.path_.emplace_back();
          }
          break;

        case State::kPath:
          if (c == kEof || c == '/' || (special(url) && c == '\\') || (!state_override && (c == '?' || c == '#'))) {
            const bool slash = c == '/' || (special(url) && c == '\\');
            if (is_double_dot(buffer)) {
              shorten_path(url);
              // A path ending in ".." or "." names a directory, and the empty segment gives it the
              // final slash: "/a/b/.." becomes "/a/". If a slash follows, the next segment
              // supplies it.
              if (!slash) url.path_.emplace_back();
            } else if (is_single_dot(buffer) && !slash) {
              url.path_.emplace_back();
            } else if (!is_single_dot(buffer)) {
              // The first segment of a file URL is normalised from "C|" to "C:", the form that
              // shorten_path recognises.
              if (url.scheme_ == "file" && url.path_.empty() && is_windows_drive_letter(buffer)) buffer[1] = ':';
              url.path_.push_back(std::move(buffer));
            }
            buffer.clear();
            if (c == '?') {
              start_query();
            } else if (c == '#') {
              start_fragment();
            }
          } else {
            append_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::kPath);
          }
          break;

        case State::kOpaquePath:
          if (c == '?') {
            start_query();
          } else if (c == '#') {
            start_fragment();
          } else if (c == ' ') {
            // A space before the query or fragment would be lost to trimming on a re-parse.
            if (remaining_starts('?') || remaining_starts('#'))
              url.opaque_path_ += "%20";
            else
              url.opaque_path_ += ' ';
          } else if (c != kEof) {
            append_encoded(url.opaque_path_, static_cast<unsigned char>(c), EncodeSet::kC0Control);
          }
          break;

        case State::kQuery:
          if ((!state_override && c == '#') || c == kEof) {
            // The query is collected raw and encoded at its end. Special schemes also encode the
            // apostrophe.
            append_encoded(*url.query_, buffer, special(url) ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
            buffer.clear();
            if (c == '#') start_fragment();
          } else {
            buffer += static_cast<char>(c);
          }
          break;

        case State::kFragment:
          if (c != kEof) append_encoded(*url.fragment_, static_cast<unsigned char>(c), EncodeSet::kFragment);
          break;
      }
      if (p == n) break;  // EOF was handled and not stepped back from
    }
    return {};
  }
};

// --- Url -----------------------------------------------------------------------------------

void Url::serialise() {
  std::string out = scheme_;
  out += ':';
  if (host_) {
    out += "//";
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) {
        out += ':';
        out += password_;
      }
      out += '@';
    }
    out += *host_;
    if (port_) {
      out += ':';
      out += std::to_string(*port_);
    }
  }
  // Without a host, a path starting with an empty segment would be written as "//..." and read
  // back as an authority. The segments "" and "a" under "foo" give "foo:/.//a". The offset is
  // taken after this, so path() returns "//a".
  if (!host_ && !opaque_ && path_.size() > 1 && path_[0].empty()) out += "/.";
  // The clamp keeps the cast to 32 bits from wrapping when the text is too long.
  path_start_ = static_cast<std::uint32_t>(std::min(out.size(), kMaxLength));
  if (opaque_) {
    out += opaque_path_;
  } else {
    for (const auto& segment : path_) {
      out += '/';
      out += segment;
    }
  }
  path_end_ = static_cast<std::uint32_t>(std::min(out.size(), kMaxLength));
  if (query_) {
    out += '?';
    out += *query_;
  }
  if (fragment_) {
    out += '#';
    out += *fragment_;
  }
  href_ = std::move(out);
}

std::string_view Url::scheme() const { return scheme_; }
std::string_view Url::username() const { return username_; }
std::string_view Url::password() const { return password_; }

// The view points into this object, so it must not be used after the Url has been changed or
// destroyed; the same holds for the other accessors that return views.
std::optional<std::string_view> Url::host() const {
  if (!host_) return std::nullopt;
  return std::string_view(*host_);
}

std::optional<std::uint16_t> Url::port() const { return port_; }

std::optional<std::uint16_t> Url::port_or_known_default() const {
  if (port_) return port_;
  return default_port(scheme_);
}

std::string_view Url::path() const { return std::string_view(href_).substr(path_start_, path_end_ - path_start_); }

std::optional<std::string_view> Url::query() const {
  if (!query_) return std::nullopt;
  return std::string_view(*query_);
}

std::optional<std::string_view> Url::fragment() const {
  if (!fragment_) return std::nullopt;
  return std::string_view(*fragment_);
}

bool Url::has_opaque_path() const { return opaque_; }
bool Url::is_special() const { return special_scheme(scheme_); }

// Works on a copy that replaces this object only on success and within the length limit. Otherwise
// the URL stays unchanged and the caller is not told. A '?' or '#' in the text becomes "%3F" or
// "%23", since the override keeps the path state from ending there.
void Url::set_path(std::string_view path) {
  if (opaque_) return;
  Url next = *this;
  next.path_.clear();
  if (UrlParser::run(clean_input(path, false), nullptr, next, State::kPathStart)) {
    next.serialise();
    if (next.href_.size() <= kMaxLength) *this = std::move(next);
  }
}

// No value removes the query together with its '?', while an empty string leaves a bare '?'. A '#'
// in the text is encoded by both query sets, so it cannot start a fragment.
void Url::set_query(std::optional<std::string_view> query) {
  if (!query) {
    query_.reset();
  } else {
    std::string encoded;
    append_encoded(encoded, clean_input(*query, false), is_special() ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
    query_ = std::move(encoded);
  }
  serialise();
}

// A '#' in the text stays as it is, because the fragment set does not contain it and nothing
// follows a fragment.
void Url::set_fragment(std::optional<std::string_view> fragment) {
  if (!fragment) {
    fragment_.reset();
  } else {
    std::string encoded;
    append_encoded(encoded, clean_input(*fragment, false), EncodeSet::kFragment);
    fragment_ = std::move(encoded);
  }
  serialise();
}

Result<Url> parse_url_with_base(std::string_view input, const Url* base) { return UrlParser::parse(input, base); }

Result<Url> parse_url(std::string_view input) { return parse_url_with_base(input, nullptr); }

Result<Url> join_url(const Url& base, std::string_view input) { return parse_url_with_base(input, &base); }

// Decodes in a single pass, so the output is not scanned again: "%2541" becomes "%41". An
// incomplete or malformed escape such as "%4" or "%zz" is copied literally. The result is raw
// bytes and need not be valid UTF-8, which is why parse_host sends it through utf8_decode.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace quillo::url
