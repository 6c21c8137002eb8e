/*
 * Builds encoded pictures in memory and returns them as byte strings, so tests need no picture
 * files. Samples come from a fixed formula or from one colour per frame or row, which makes the
 * output repeatable. The PNG and GIF writers append to the result through a library callback,
 * while JPEG and WebP data is copied out of a buffer that the codec allocated and that is then
 * freed. The animated WebP is put together from separately encoded frames, and the PNG header is
 * parsed by hand. No state is kept between calls.
 */
#pragma once
// Small pictures made in code with the same codec libraries the cache reads:
// PNG (libpng), JPEG (libjpeg), GIF (giflib) and WebP (libwebp).
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillo::testing {

// A deterministic sample pattern.
inline std::uint8_t sample(std::uint32_t x, std::uint32_t y, int channel) {
  // The sum wraps modulo 256: x = 10, y = 3, channel 1 gives 310 + 51 + 50 = 411, stored as 155.
  return static_cast<std::uint8_t>(x * 31 + y * 17 + channel * 50);
}

// libpng may call this many times for one picture, so it appends. The pointer it fetches is the
// string given to png_set_write_fn().
inline void png_append(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// color_type: PNG_COLOR_TYPE_*; palette pictures get a 4-colour palette and,
// with `transparency`, a tRNS chunk (grey and RGB get a transparent colour).
inline std::string make_png(std::uint32_t width, std::uint32_t height, int color_type, int bit_depth,
                            bool transparency = false, bool interlaced = false) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, where it becomes an exception. The jump
  // target must be set before the calls that can fail.
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("png encoding failed");
  png_set_write_fn(png, &out, png_append, nullptr);
  png_set_IHDR(png, info, width, height, bit_depth, color_type, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  int channels = 1;
  if (color_type == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    png_set_PLTE(png, info, palette, 4);
    if (transparency) {
      // One entry covers palette colour 0 alone, which becomes fully transparent. Colours without
      // an entry stay opaque.
      png_byte alpha[1] = {0};
      png_set_tRNS(png, info, alpha, 1, nullptr);
    }
  } else {
    channels = color_type == PNG_COLOR_TYPE_GRAY         ? 1
               : color_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
               : color_type == PNG_COLOR_TYPE_RGB        ? 3
                                                         : 4;
    if (transparency) {
      // The transparent colour is all zeros, so black samples are the ones affected. PNG allows
      // this chunk for grey and RGB but not for types with their own alpha channel.
      png_color_16 colour{0, 0, 0, 0, 0};
      png_set_tRNS(png, info, nullptr, 0, &colour);
    }
  }
  png_write_info(png, info);
  const std::size_t bits_per_pixel = std::size_t(channels) * bit_depth;
  // Rows are rounded up to whole bytes: 9 pixels of one-bit grey need (9 + 7) / 8 = 2 bytes.
  const std::size_t stride = (width * bits_per_pixel + 7) / 8;
  std::vector<std::uint8_t> pixels(stride * height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::size_t i = 0; i < stride; ++i) {
      // The pattern runs over the bytes of a row, not over its pixels, so one formula serves every
      // depth and channel count.
      std::uint8_t v = sample(static_cast<std::uint32_t>(i), y, 0);
      // The masks keep each packed index within the four palette colours. At 4 bits a byte holds
      // two pixels, and 0x33 limits both to 0 to 3.
      if (color_type == PNG_COLOR_TYPE_PALETTE)
        v &= bit_depth == 8 ? 0x03 : bit_depth == 4 ? 0x33 : bit_depth == 2 ? 0x55 : 0xff;
      pixels[y * stride + i] = v;
    }
  std::vector<png_bytep> rows(height);
  for (std::uint32_t y = 0; y < height; ++y) rows[y] = pixels.data() + y * stride;
  // With all rows at hand, libpng makes the interlace passes itself.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The defaults are what unreadable bytes give: a width of 0 and a colour type of -1, which no PNG
// has.
struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bit_depth = 0;
  int color_type = -1;
};

// Read straight from the IHDR chunk, independently of the decoder under test.
inline PngHeader png_header(const std::string& bytes) {
  // 29 bytes are the signature (8), the chunk length (4), the type (4) and the IHDR data (13), so
  // the reads below stay inside the string.
  if (bytes.size() < 29 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return {};
  // Each byte goes through an unsigned type first, because a signed char of 0x80 or more would
  // spread its sign into the higher bits. The bytes 00 00 02 00 give 512.
  const auto be32 = [&](std::size_t at) {
    return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
  };
  return {be32(16), be32(20), std::uint8_t(bytes[24]), std::uint8_t(bytes[25])};
}

inline std::string make_jpeg(std::uint32_t width, std::uint32_t height, bool grey) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // The error handler has to be in place before the compressor is created. libjpeg's standard one
  // prints the message and ends the process, so a failure here does not throw.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on the input colour space, so that must be set first.
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(std::size_t(width) * info.input_components);
  // next_scanline moves on as rows are written, so it serves as both loop counter and row number.
  while (info.next_scanline < height) {
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = sample(static_cast<std::uint32_t>(i), info.next_scanline, 0);
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // The buffer and its size are final only after jpeg_finish_compress(), since libjpeg may replace
  // the buffer as it grows. The caller owns it, hence the free() below.
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

// giflib takes the returned count as the number of bytes written, and a smaller one as a failed
// write.
inline int gif_append(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
  return length;
}

// A transparent_index of -1 writes no transparency at all. When row_colours is used it needs an
// entry for each row of the frame.
struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  int colour_index = 1;  // the frame is one colour of the palette
  int transparent_index = -1;
  bool interlaced = false;
  // Optional per-row colour indexes (top to bottom); overrides colour_index.
  std::vector<int> row_colours;
};

// Palette: 0 black, 1 red, 2 green, 3 blue.
inline std::string make_gif(int width, int height, const std::vector<GifFrame>& frames) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gif_append, &error);
  if (!gif) throw std::runtime_error("EGifOpen failed");
  EGifSetGifVersion(gif, true);
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifPutScreenDesc(gif, width, height, 2, 0, map);
  for (const auto& frame : frames) {
    if (frame.transparent_index >= 0) {
      // The first byte sets the transparency flag, the next two are a delay of zero, and the last
      // is the transparent index. The block applies to the image that follows, so it is written
      // before the image descriptor.
      const GifByteType control[4] = {1, 0, 0, static_cast<GifByteType>(frame.transparent_index)};
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, nullptr);
    std::vector<int> order;
    if (frame.interlaced) {
      // giflib stores lines in the order it is given them, so the four interlace passes are laid
      // out here. Six rows go out as 0, 4, 2, 1, 3, 5.
      static constexpr int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < frame.height; y += step[pass]) order.push_back(y);
    } else {
      for (int y = 0; y < frame.height; ++y) order.push_back(y);
    }
    for (int y : order) {
      // Colours are looked up by the row's place in the picture, not by its turn in the file.
      const int colour = frame.row_colours.empty() ? frame.colour_index : frame.row_colours[y];
      std::vector<GifPixelType> line(frame.width, static_cast<GifPixelType>(colour));
      EGifPutLine(gif, line.data(), frame.width);
    }
  }
  // Closing writes the trailer, so the string is complete only after this call.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

inline std::string make_webp(int width, int height, bool alpha, bool lossless) {
  std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 4; ++c)
        pixels[(std::size_t(y) * width + x) * 4 + c] = c == 3 ? (alpha ? 128 : 255) : sample(x, y, c);
  std::uint8_t* encoded = nullptr;
  std::size_t size = 0;
  if (alpha) {
    size = lossless ? WebPEncodeLosslessRGBA(pixels.data(), width, height, width * 4, &encoded)
                    : WebPEncodeRGBA(pixels.data(), width, height, width * 4, 80, &encoded);
  } else {
    // Opaque pictures drop every fourth byte and use the RGB encoders, so the file carries no
    // alpha.
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < pixels.size(); ++i)
      if (i % 4 != 3) rgb.push_back(pixels[i]);
    size = lossless ? WebPEncodeLosslessRGB(rgb.data(), width, height, width * 3, &encoded)
                    : WebPEncodeRGB(rgb.data(), width, height, width * 3, 80, &encoded);
  }
  // The encoders report failure by a size of zero.
  if (!size) throw std::runtime_error("webp encoding failed");
  std::string out(reinterpret_cast<const char*>(encoded), size);
  WebPFree(encoded);
  return out;
}

// Writes the low byte first: 1199 is 0x04AF and in three bytes becomes AF 04 00. At most 4 bytes
// may be asked for, as the shift must stay below 32.
inline void put_le(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// A one-colour lossless frame's VP8L chunk.
inline std::string webp_frame_chunk(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {r, g, b, 255});
  std::uint8_t* encoded = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(pixels.data(), width, height, width * 4, &encoded);
  std::string still(reinterpret_cast<const char*>(encoded), size);
  WebPFree(encoded);
  // What remains is a chunk with its own header and padding, ready to be placed inside an ANMF
  // payload.
  return still.substr(12);  // after "RIFF", the size and "WEBP"
}

struct WebpFrame {
  int left = 0, top = 0, width = 0, height = 0;  // left and top even
  std::uint8_t r = 0, g = 0, b = 0;
};

// An animated WebP assembled by hand (VP8X, ANIM, one ANMF per frame).
inline std::string make_animated_webp(int width, int height, const std::vector<WebpFrame>& frames) {
  // The RIFF size counts the "WEBP" tag but not the 8 bytes before it, so the body starts with the
  // tag.
  std::string body = "WEBP";
  body += "VP8X";
  put_le(body, 10, 4);
  body += std::string("\x12\0\0\0", 4);  // animation and alpha
  // Canvas and frame sizes are stored less one: a width of 1200 is written as 1199.
  put_le(body, width - 1, 3);
  put_le(body, height - 1, 3);
  body += "ANIM";
  put_le(body, 6, 4);
  put_le(body, 0xffffffff, 4);  // background colour, ignored by decoders
  put_le(body, 0, 2);
  for (const auto& frame : frames) {
    std::string payload;
    // Offsets are stored in units of two pixels, so an odd one would lose its last pixel: 3 is
    // written as 1 and read back as 2.
    put_le(payload, frame.left / 2, 3);
    put_le(payload, frame.top / 2, 3);
    put_le(payload, frame.width - 1, 3);
    put_le(payload, frame.height - 1, 3);
    put_le(payload, 100, 3);
    payload += '\0';
    payload += webp_frame_chunk(frame.width, frame.height, frame.r, frame.g, frame.b);
    body += "ANMF";
    // The chunk size is that of the payload without the padding byte added below, which brings the
    // next chunk to an even offset.
    put_le(body, static_cast<std::uint32_t>(payload.size()), 4);
    body += payload;
    if (payload.size() % 2) body += '\0';
  }
  std::string out = "RIFF";
  put_le(out, static_cast<std::uint32_t>(body.size()), 4);
  return out + body;
}

}  // namespace quillo::testing
