#pragma once
// The asset file's extension: from the download address, else the response's
// content type, else the front end's type hint, else "img".
#include <optional>
#include <string>
#include <string_view>

namespace quillo::emoji_cache {

// What follows the last '.' before the first '?', trimmed and lower-cased, when
// it is 2 to 8 ASCII letters or digits.
std::optional<std::string> extension_from_url(std::string_view url);
// Exact matches of a few image types; parameters after ';' match nothing.
std::optional<std::string> extension_from_mime(std::string_view content_type);
// A loose hint matched by containment: webp, png, jpeg/jpg, gif in that order.
std::optional<std::string> extension_from_content_type(std::string_view hint);

// The Content-Type header value as the choice sees it: empty when absent or when
// any byte is neither TAB nor printable ASCII.
std::string content_type_for_extension(const std::optional<std::string_view>& header_value);
std::string choose_emoji_extension(std::string_view trimmed_url, std::string_view content_type,
                                   std::string_view asset_type);

}  // namespace quillo::emoji_cache
