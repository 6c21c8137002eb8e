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

// Sticker addresses come from other users' messages, so a picture's declared size
// is not trusted: beyond what a sticker plausibly is, it is refused before any pixel
// is decoded.
inline constexpr std::uint32_t kMaxImageSide = 4096;
inline constexpr std::uint64_t kMaxImagePixels = 16'000'000;
// The longer side of a preview; larger pictures are scaled down while they are read.
inline constexpr std::uint32_t kPreviewMaxSide = 512;
// What one decode may hold for the codec's own buffers (a progressive JPEG's
// coefficients); a picture that needs more is refused.
inline constexpr long kMaxDecodeMemory = 64L << 20;
// Decodes running at once, however many stickers arrive together.
inline constexpr std::ptrdiff_t kConcurrentDecodes = 2;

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

// The picture, scaled down to at most `max_side` on its longer side (the aspect kept,
// each pixel the alpha-weighted mean of those it covers); a picture that fits keeps
// its pixels exactly. Nothing for bytes that are not a whole, supported picture; an
// error for one refused for its size. An animated GIF or WebP gives its first frame
// on a transparent canvas. At most kConcurrentDecodes run at once; the others wait.
Result<std::optional<Picture>> decode_image_bytes(std::string_view bytes, std::uint32_t max_side = kPreviewMaxSide);
Result<std::string> encode_png(const Picture& picture);
// Encodes and writes under a temporary name renamed into place; replaces `path`.
Status save_png_file(const std::filesystem::path& path, const Picture& picture);

}  // namespace quillo::emoji_cache
