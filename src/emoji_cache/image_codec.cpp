#include "emoji_cache/image_codec.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

#include <csetjmp>
#include <cstring>

#include "emoji_cache/cache_paths.h"

// The C codecs report errors by longjmp. Every function below that calls setjmp
// keeps its C++ objects in the caller and reaches them by reference, so a jump
// skips no destructor and leaves no indeterminate object behind.

namespace quillo::emoji_cache {
namespace {

bool within_limit(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width * height <= kMaxImagePixels;
}

std::uint32_t le24(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16); }
std::uint32_t le32(const std::uint8_t* p) { return le24(p) | (std::uint32_t{p[3]} << 24); }
void put_le24(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 3; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
void put_le32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

// --- PNG ------------------------------------------------------------------------

struct PngInput {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t offset = 0;
};

[[noreturn]] void png_fail(png_structp png, png_const_charp message) {
  if (auto* text = static_cast<std::string*>(png_get_error_ptr(png))) *text = message;
  png_longjmp(png, 1);
}
void png_quiet(png_structp, png_const_charp) {}

void png_read_input(png_structp png, png_bytep out, png_size_t length) {
  auto& in = *static_cast<PngInput*>(png_get_io_ptr(png));
  if (length > in.size - in.offset) png_error(png, "unexpected end of data");
  std::memcpy(out, in.data + in.offset, length);
  in.offset += length;
}

bool read_png(std::string_view bytes, Picture& picture, std::vector<png_bytep>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  PngInput input{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_set_read_fn(png, &input, png_read_input);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!within_limit(width, height)) png_error(png, "picture too large");
  const int color_type = png_get_color_type(png, info);
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  picture.width = width;
  picture.height = height;
  picture.channels = png_get_channels(png, info);
  picture.bit_depth = png_get_bit_depth(png, info);
  const std::size_t stride = png_get_rowbytes(png, info);
  picture.pixels.resize(stride * height);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = picture.pixels.data() + y * stride;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

void png_write_output(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
void png_flush_output(png_structp) {}

bool write_png(const Picture& picture, std::string& out, std::string& error, std::vector<png_bytep>& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, png_fail, png_quiet);
  if (!png) return error = "cannot create PNG encoder", false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    if (error.empty()) error = "cannot create PNG encoder";
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  static constexpr int color_types[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                        PNG_COLOR_TYPE_RGB_ALPHA};
  if (picture.channels < 1 || picture.channels > 4 || (picture.bit_depth != 8 && picture.bit_depth != 16))
    png_error(png, "unsupported picture layout");
  png_set_write_fn(png, &out, png_write_output, png_flush_output);
  png_set_IHDR(png, info, picture.width, picture.height, picture.bit_depth, color_types[picture.channels],
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t stride = std::size_t{picture.width} * picture.channels * (picture.bit_depth / 8);
  if (picture.pixels.size() < stride * picture.height) png_error(png, "picture data is shorter than its size");
  rows.resize(picture.height);
  for (std::uint32_t y = 0; y < picture.height; ++y)
    rows[y] = const_cast<png_bytep>(picture.pixels.data() + y * stride);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// --- JPEG -----------------------------------------------------------------------

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void jpeg_fail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }
void jpeg_quiet(j_common_ptr) {}

bool read_jpeg(std::string_view bytes, Picture& picture) {
  jpeg_decompress_struct info;
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpeg_fail;
  errors.manager.output_message = jpeg_quiet;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&info, TRUE);
  if (info.jpeg_color_space == JCS_GRAYSCALE) {
    info.out_color_space = JCS_GRAYSCALE;
  } else if (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB) {
    info.out_color_space = JCS_RGB;
  } else {
    jpeg_fail(reinterpret_cast<j_common_ptr>(&info));  // CMYK and YCCK are not read
  }
  if (!within_limit(info.image_width, info.image_height)) jpeg_fail(reinterpret_cast<j_common_ptr>(&info));
  jpeg_start_decompress(&info);
  picture.width = info.output_width;
  picture.height = info.output_height;
  picture.channels = static_cast<std::uint8_t>(info.output_components);
  picture.bit_depth = 8;
  const std::size_t stride = std::size_t{info.output_width} * info.output_components;
  picture.pixels.resize(stride * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = picture.pixels.data() + std::size_t{info.output_scanline} * stride;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  // A warning means corrupt or truncated data that libjpeg papered over.
  const bool clean = errors.manager.num_warnings == 0;
  jpeg_destroy_decompress(&info);
  return clean;
}

// --- GIF ------------------------------------------------------------------------

struct GifInput {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t offset = 0;
};

int gif_read_input(GifFileType* gif, GifByteType* out, int length) {
  auto& in = *static_cast<GifInput*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), in.size - in.offset);
  std::memcpy(out, in.data + in.offset, n);
  in.offset += n;
  return static_cast<int>(n);
}

bool read_gif_first_frame(GifFileType* gif, Picture& picture, std::vector<GifPixelType>& line) {
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == TERMINATE_RECORD_TYPE) return false;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) transparent = (block[1] & 1) ? block[4] : -1;
      while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colors = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colors || !within_limit(gif->SWidth, gif->SHeight) || frame.Width <= 0 || frame.Height <= 0 ||
        !within_limit(frame.Width, frame.Height))
      return false;
    picture.width = gif->SWidth;
    picture.height = gif->SHeight;
    picture.channels = 4;
    picture.bit_depth = 8;
    picture.pixels.assign(std::size_t{picture.width} * picture.height * 4, 0);
    line.resize(frame.Width);
    const auto put_line = [&](int y) {
      const long canvas_y = long{frame.Top} + y;
      if (canvas_y < 0 || canvas_y >= static_cast<long>(picture.height)) return;
      for (int x = 0; x < frame.Width; ++x) {
        const long canvas_x = long{frame.Left} + x;
        const int index = line[x];
        if (canvas_x < 0 || canvas_x >= static_cast<long>(picture.width) || index == transparent ||
            index >= colors->ColorCount)
          continue;
        std::uint8_t* px = picture.pixels.data() + (std::size_t(canvas_y) * picture.width + canvas_x) * 4;
        px[0] = colors->Colors[index].Red;
        px[1] = colors->Colors[index].Green;
        px[2] = colors->Colors[index].Blue;
        px[3] = 255;
      }
    };
    if (frame.Interlace) {
      static constexpr int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < frame.Height; y += step[pass]) {
          if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return false;
          put_line(y);
        }
    } else {
      for (int y = 0; y < frame.Height; ++y) {
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return false;
        put_line(y);
      }
    }
    return true;
  }
}

bool read_gif(std::string_view bytes, Picture& picture) {
  GifInput input{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  int error = 0;
  GifFileType* gif = DGifOpen(&input, gif_read_input, &error);
  if (!gif) return false;
  std::vector<GifPixelType> line;
  const bool ok = read_gif_first_frame(gif, picture, line);
  DGifCloseFile(gif, &error);
  return ok;
}

// --- WebP -----------------------------------------------------------------------

bool decode_webp_still(std::string_view bytes, bool alpha, Picture& picture) {
  int width = 0, height = 0;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::uint8_t* pixels =
      alpha ? WebPDecodeRGBA(data, bytes.size(), &width, &height) : WebPDecodeRGB(data, bytes.size(), &width, &height);
  if (!pixels) return false;
  picture.width = static_cast<std::uint32_t>(width);
  picture.height = static_cast<std::uint32_t>(height);
  picture.channels = alpha ? 4 : 3;
  picture.bit_depth = 8;
  picture.pixels.assign(pixels, pixels + std::size_t(width) * height * picture.channels);
  WebPFree(pixels);
  return true;
}

// The first ANMF frame, re-wrapped as a still WebP and placed on the canvas.
bool decode_webp_first_frame(std::string_view bytes, Picture& picture) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::uint32_t canvas_width = 0, canvas_height = 0;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string_view fourcc = bytes.substr(at, 4);
    const std::size_t size = le32(data + at + 4);
    if (size > bytes.size() - at - 8) return false;
    const std::uint8_t* payload = data + at + 8;
    if (fourcc == "VP8X" && size >= 10) {
      canvas_width = le24(payload + 4) + 1;
      canvas_height = le24(payload + 7) + 1;
    } else if (fourcc == "ANMF" && size >= 16) {
      if (!within_limit(canvas_width, canvas_height)) return false;
      const std::uint32_t left = le24(payload) * 2, top = le24(payload + 3) * 2;
      const std::uint32_t width = le24(payload + 6) + 1, height = le24(payload + 9) + 1;
      // The frame's own size is checked before decoding: a small file may declare a
      // frame far larger than its canvas.
      if (!within_limit(width, height) || std::uint64_t{left} + width > canvas_width ||
          std::uint64_t{top} + height > canvas_height)
        return false;
      std::string alpha_chunk, image_chunk;
      for (std::size_t sub = 16; sub + 8 <= size;) {
        const std::string_view sub_fourcc(reinterpret_cast<const char*>(payload + sub), 4);
        const std::size_t sub_size = le32(payload + sub + 4);
        if (sub_size > size - sub - 8) return false;
        const std::string_view chunk(reinterpret_cast<const char*>(payload + sub), 8 + sub_size + (sub_size & 1));
        if (sub_fourcc == "ALPH") alpha_chunk = chunk.substr(0, std::min(chunk.size(), size - sub));
        if (sub_fourcc == "VP8 " || sub_fourcc == "VP8L") {
          image_chunk = chunk.substr(0, std::min(chunk.size(), size - sub));
          if (image_chunk.size() % 2) image_chunk += '\0';
          break;
        }
        sub += 8 + sub_size + (sub_size & 1);
      }
      if (image_chunk.empty()) return false;
      if (alpha_chunk.size() % 2) alpha_chunk += '\0';
      std::string still = "RIFF0000WEBP";
      if (!alpha_chunk.empty() && image_chunk.starts_with("VP8 ")) {
        still += "VP8X";
        put_le32(still, 10);
        still += std::string("\x10\0\0\0", 4);
        put_le24(still, width - 1);
        put_le24(still, height - 1);
        still += alpha_chunk;
      }
      still += image_chunk;
      std::string riff_size;
      put_le32(riff_size, static_cast<std::uint32_t>(still.size() - 8));
      still.replace(4, 4, riff_size);
      Picture frame;
      if (!decode_webp_still(still, true, frame) || frame.width != width || frame.height != height) return false;
      picture.width = canvas_width;
      picture.height = canvas_height;
      picture.channels = 4;
      picture.bit_depth = 8;
      picture.pixels.assign(std::size_t{canvas_width} * canvas_height * 4, 0);
      const std::uint32_t run = left < canvas_width ? std::min(width, canvas_width - left) : 0;
      for (std::uint32_t y = 0; run > 0 && y < height && top + y < canvas_height; ++y) {
        std::memcpy(picture.pixels.data() + (std::size_t(top + y) * canvas_width + left) * 4,
                    frame.pixels.data() + std::size_t(y) * width * 4, std::size_t(run) * 4);
      }
      return true;
    }
    at += 8 + size + (size & 1);
  }
  return false;
}

bool read_webp(std::string_view bytes, Picture& picture) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &features) != VP8_STATUS_OK)
    return false;
  if (!within_limit(features.width, features.height)) return false;
  if (features.has_animation) return decode_webp_first_frame(bytes, picture);
  return decode_webp_still(bytes, features.has_alpha, picture);
}

// Where the prolog of an XML document ends: past an optional byte order mark, white
// space, the XML declaration, comments, processing instructions and the doctype.
// Nothing when a part of it is not closed within the bytes looked at.
std::optional<std::size_t> skip_xml_prolog(std::string_view text) {
  std::size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  for (;;) {
    at = text.find_first_not_of(" \t\r\n", at);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view rest = text.substr(at);
    std::string_view closing;
    if (rest.starts_with("<?"))
      closing = "?>";
    else if (rest.starts_with("<!--"))
      closing = "-->";
    else if (rest.size() >= 9 && equals_ignoring_ascii_case(rest.substr(0, 9), "<!DOCTYPE"))
      closing = ">";  // an internal subset with '>' in it is not an emoji's
    else
      return at;
    const std::size_t end = text.find(closing, at + 2);
    if (end == std::string_view::npos) return std::nullopt;
    at = end + closing.size();
  }
}

// Only the head of a body is looked at: a prolog longer than this is no picture's.
constexpr std::size_t kSvgSniffBytes = 64 * 1024;

bool is_svg_document(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, kSvgSniffBytes);
  const auto root = skip_xml_prolog(head);
  if (!root || !head.substr(*root).starts_with("<svg")) return false;
  const std::size_t after = *root + 4;
  return after < head.size() && std::string_view(" \t\r\n/>").find(head[after]) != std::string_view::npos;
}

}  // namespace

std::optional<ImageFormat> sniff_image_format(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return ImageFormat::Png;
  if (bytes.starts_with("\xFF\xD8\xFF")) return ImageFormat::Jpeg;
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return ImageFormat::Gif;
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return ImageFormat::WebP;
  if (is_svg_document(bytes)) return ImageFormat::Svg;
  return std::nullopt;
}

std::optional<Picture> decode_image_bytes(std::string_view bytes) {
  Picture picture;
  bool ok = false;
  switch (sniff_image_format(bytes).value_or(ImageFormat::Svg)) {
    case ImageFormat::Png: {
      std::vector<png_bytep> rows;
      ok = read_png(bytes, picture, rows);
      break;
    }
    case ImageFormat::Jpeg:
      ok = read_jpeg(bytes, picture);
      break;
    case ImageFormat::Gif:
      ok = read_gif(bytes, picture);
      break;
    case ImageFormat::WebP:
      ok = read_webp(bytes, picture);
      break;
    case ImageFormat::Svg:
      break;  // not rasterised: no preview
  }
  if (!ok) return std::nullopt;
  return picture;
}

Result<std::string> encode_png(const Picture& picture) {
  std::string out, error;
  std::vector<png_bytep> rows;
  if (!write_png(picture, out, error, rows)) return fail(error);
  return out;
}

Status save_png_file(const std::filesystem::path& path, const Picture& picture) {
  const std::string png = QUILLO_TRY(encode_png(picture));
  return write_file_replacing(path, png);
}

}  // namespace quillo::emoji_cache
