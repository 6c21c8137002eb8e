/*
 * Picks the extension of a cached asset's file by trying the address, the content type and the
 * type hint in turn, and settles for "img". Each source is trimmed and lower-cased before it is
 * matched. The result is made of lower-case ASCII letters and digits, so it adds neither a dot nor
 * a path separator to the file name.
 */
#include "emoji_cache/extension.h"

#include <algorithm>

#include "common/text.h"

namespace quillo::emoji_cache {
namespace {

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

// "pic.PNG?size=2.5" gives "png", since the query is cut off before the last dot is sought.
// "host.com/id" leaves "com/id", which the '/' rules out, so a dot in the host name does no harm
// there.
std::optional<std::string> extension_from_url(std::string_view url) {
  const std::string_view before_query = url.substr(0, url.find('?'));
  const auto dot = before_query.rfind('.');
  const std::string_view tail = dot == std::string_view::npos ? before_query : before_query.substr(dot + 1);
  const std::string ext = ascii_lower(trim_text(tail));
  if (ext.size() < 2 || ext.size() > 8 || !std::all_of(ext.begin(), ext.end(), is_ascii_alnum)) return std::nullopt;
  return ext;
}

std::optional<std::string> extension_from_mime(std::string_view content_type) {
  const std::string type = ascii_lower(trim_text(content_type));
  if (type.empty()) return std::nullopt;
  if (type == "image/png" || type == "image/apng") return "png";
  if (type == "image/jpeg" || type == "image/jpg") return "jpg";
  if (type == "image/gif") return "gif";
  if (type == "image/webp") return "webp";
  if (type == "image/svg+xml") return "svg";
  return std::nullopt;
}

std::optional<std::string> extension_from_content_type(std::string_view hint) {
  const std::string text = ascii_lower(trim_text(hint));
  if (text.find("webp") != std::string::npos) return "webp";
  if (text.find("png") != std::string::npos) return "png";
  if (text.find("jpeg") != std::string::npos || text.find("jpg") != std::string::npos) return "jpg";
  if (text.find("gif") != std::string::npos) return "gif";
  return std::nullopt;
}

// One unfit byte discards the whole value, not just that byte, and the choice then falls to the
// type hint.
std::string content_type_for_extension(const std::optional<std::string_view>& header_value) {
  if (!header_value) return {};
  const bool visible = std::all_of(header_value->begin(), header_value->end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b == 0x09 || (b >= 0x20 && b <= 0x7e);
  });
  return visible ? std::string(*header_value) : std::string();
}

// The address wins even over a differing content type: "a.png" answered as image/webp is stored as
// "png", so the extension does not prove the format.
std::string choose_emoji_extension(std::string_view trimmed_url, std::string_view content_type,
                                   std::string_view asset_type) {
  if (auto ext = extension_from_url(trimmed_url)) return *ext;
  if (auto ext = extension_from_mime(content_type)) return *ext;
  if (auto ext = extension_from_content_type(asset_type)) return *ext;
  return "img";
}

}  // namespace quillo::emoji_cache
