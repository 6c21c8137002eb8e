#pragma once
// Decoding of PNG, JPEG, GIF and WebP (recognised by their leading bytes, never by
// a name or a content type) into one picture, and PNG encoding of a picture.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace quillo::emoji_cache {

// Larger pictures are not decoded: 64 Mi pixels (up to 512 MiB at 16-bit RGBA).
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{64} << 20;

// One picture in the colour type and depth the decoder delivers: 1 grey, 2 grey
// and alpha, 3 RGB, 4 RGBA channels of 8 or 16 bits; rows packed without padding,
// 16-bit samples big-endian as PNG stores them.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t channels = 0;
  std::uint8_t bit_depth = 8;
  std::vector<std::uint8_t> pixels;
};

enum class ImageFormat { Png, Jpeg, Gif, WebP, Svg };

// The format that a body's leading bytes announce; an SVG document is recognised by
// its root <svg> element after an optional XML declaration, comments and doctype.
// Nothing for any other body (HTML, JSON, text, ...).
std::optional<ImageFormat> sniff_image_format(std::string_view bytes);

// Nothing for bytes that are not a whole, supported picture within the limit.
// An animated GIF or WebP gives its first frame on a transparent canvas.
std::optional<Picture> decode_image_bytes(std::string_view bytes);
Result<std::string> encode_png(const Picture& picture);
// Encodes and writes under a temporary name renamed into place; replaces `path`.
Status save_png_file(const std::filesystem::path& path, const Picture& picture);

}  // namespace quillo::emoji_cache
