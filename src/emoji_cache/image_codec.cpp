/*
 * Recognises a picture by its first bytes, decodes it to a bounded size and encodes such a picture
 * as PNG. decode_image_bytes takes one of a few slots and picks a reader by signature. Each reader
 * checks the declared size before it makes room for pixels; PNG, JPEG and GIF rows then go through
 * Downscaler, while libwebp scales by itself. A reader returns false for data it cannot read and
 * fills `refused` when a limit is passed, which the caller turns into an empty answer and an error
 * respectively. SVG is recognised but not decoded.
 */
#include "emoji_cache/image_codec.h"

#include <gif_lib.h>
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <semaphore>
#include <utility>

#include "emoji_cache/cache_paths.h"

// The C codecs report errors by longjmp. Every function below that calls setjmp
// keeps its C++ objects in the caller and reaches them by reference, so a jump
// skips no destructor and leaves no indeterminate object behind.

namespace quillo::emoji_cache {
namespace {

// Empty when a picture of the declared size may be decoded, else why not.
std::string size_refusal(std::uint64_t width, std::uint64_t height) {
  // Both limits must hold, as a picture may keep to the side limit and still have too many pixels.
  // The product is taken in 64 bits, where two 32-bit sides cannot overflow.
  if (width <= kMaxImageSide && height <= kMaxImageSide && width * height <= kMaxImagePixels) return {};
  return "the picture is " + std::to_string(width) + "x" + std::to_string(height) +
         " pixels, more than a sticker may be (" + std::to_string(kMaxImageSide) + " on a side, " +
         std::to_string(kMaxImagePixels) + " in all)";
}

// The size that brings the longer side down to `max_side`, the aspect kept.
std::pair<std::uint32_t, std::uint32_t> fitted_size(std::uint32_t width, std::uint32_t height, std::uint32_t max_side) {
  const std::uint32_t longer = std::max(width, height);
  if (longer <= max_side) return {width, height};
  const auto scaled = [&](std::uint32_t side) {
    // Adding half the divisor rounds to nearest. For 1000x300 and a `max_side` of 128 the sides
    // become 128 and 38 (38.4 rounded). A 1000x2 picture would get height 0, so 1 is the least.
    return static_cast<std::uint32_t>(
        std::max<std::uint64_t>(1, (std::uint64_t{side} * max_side + longer / 2) / longer));
  };
  return {scaled(width), scaled(height)};
}

// Gathers a picture's rows into one of at most `max_side` on its longer side, holding
// sums for the output only, never the whole source. A picture that fits is copied
// exactly; a larger one is box-filtered: each output pixel is the mean of the source
// pixels it covers, colour weighted by alpha so that transparent pixels lend it no
// colour. Pixels never added count as transparent black.
class Downscaler {
 public:
  Downscaler(std::uint32_t width, std::uint32_t height, std::uint8_t channels, std::uint8_t bit_depth,
             std::uint32_t max_side)
      : width_(width), height_(height), channels_(channels), sample_bytes_(bit_depth / 8) {
    const auto [out_width, out_height] = fitted_size(width, height, max_side);
    picture_ = {out_width, out_height, channels, bit_depth,
                std::vector<std::uint8_t>(std::size_t{out_width} * out_height * channels * sample_bytes_)};
    // When nothing has to shrink, rows are copied straight into `picture_`, and the sums and the
    // column map stay empty.
    exact_ = out_width == width && out_height == height;
    if (exact_) return;
    sums_.assign(std::size_t{out_width} * out_height * channels, 0);
    out_column_.resize(width);
    // Maps each source column to its output column once, for use by all rows. From 1000 to 128
    // columns, column 7 goes to 0 (896/1000), column 8 to 1 and column 999 to 127, so the index
    // stays below `out_width`.
    for (std::uint32_t x = 0; x < width; ++x)
      out_column_[x] = static_cast<std::uint32_t>(std::uint64_t{x} * out_width / width);
  }

  // `count` pixels of source row `y` in the picture's layout, the first at column `x`
  // and the others `step` columns apart (an interlaced pass).
  void add(std::uint32_t y, std::uint32_t x, std::uint32_t step, const std::uint8_t* samples, std::uint32_t count) {
    const std::size_t pixel_bytes = std::size_t{channels_} * sample_bytes_;
    // Each pixel goes to its own place in the row, so the passes of an interlaced picture fill the
    // gaps between one another's columns.
    if (exact_) {
      std::uint8_t* row = picture_.pixels.data() + std::size_t{y} * width_ * pixel_bytes;
      for (std::uint32_t i = 0; i < count; ++i)
        std::memcpy(row + (x + std::size_t{i} * step) * pixel_bytes, samples + i * pixel_bytes, pixel_bytes);
      return;
    }
    // finish() counts the source rows with this same formula; if the two differed, sums would be
    // divided by the wrong number of pixels.
    const std::size_t out_y = std::uint64_t{y} * picture_.height / height_;
    std::uint64_t* row_sums = sums_.data() + out_y * picture_.width * channels_;
    // With two or four channels the last one is alpha.
    const bool alpha = channels_ == 2 || channels_ == 4;
    for (std::uint32_t i = 0; i < count; ++i, samples += pixel_bytes) {
      std::uint64_t* sum = row_sums + std::size_t{out_column_[x + std::size_t{i} * step]} * channels_;
      if (!alpha) {
        for (int c = 0; c < channels_; ++c) sum[c] += sample(samples, c);
        continue;
      }
      const std::uint64_t a = sample(samples, channels_ - 1);
      // A 16-bit sample times a 16-bit alpha stays below 2^32, so a 64-bit sum could overflow only
      // after more than 2^32 source pixels.
      for (int c = 0; c < channels_ - 1; ++c) sum[c] += sample(samples, c) * a;
      sum[channels_ - 1] += a;
    }
  }

  // Callable only on an rvalue because it gives the picture away; the scaler is used up
  // afterwards.
  Picture finish() && {
    if (exact_) return std::move(picture_);
    // The output is never larger than the source, so each output column and row gets at least one
    // source line and `n` below is never zero.
    std::vector<std::uint64_t> columns(picture_.width), rows(picture_.height);  // source pixels per output column, row
    for (std::uint32_t x = 0; x < width_; ++x) ++columns[out_column_[x]];
    for (std::uint32_t y = 0; y < height_; ++y) ++rows[std::uint64_t{y} * picture_.height / height_];
    const bool alpha = channels_ == 2 || channels_ == 4;
    for (std::uint32_t y = 0; y < picture_.height; ++y)
      for (std::uint32_t x = 0; x < picture_.width; ++x) {
        const std::size_t at = (std::size_t{y} * picture_.width + x) * channels_;
        const std::uint64_t* sum = sums_.data() + at;
        const std::uint64_t n = columns[x] * rows[y];
        if (!alpha) {
          // Half of `n` is added to round to nearest: a sum of 7 over 2 pixels gives 4.
          for (int c = 0; c < channels_; ++c) put(at + c, (sum[c] + n / 2) / n);
          continue;
        }
        // Colour is divided by the summed alpha, alpha by the pixel count. An opaque pixel of red
        // 255 beside a transparent one sums to 65025 and 255, which gives red 255 with alpha 128:
        // the edge fades but does not darken. Where all alpha is zero, the colour is set to zero.
        const std::uint64_t a = sum[channels_ - 1];
        for (int c = 0; c < channels_ - 1; ++c) put(at + c, a ? (sum[c] + a / 2) / a : 0);
        put(at + channels_ - 1, (a + n / 2) / n);
      }
    return std::move(picture_);
  }

 private:
  std::uint64_t sample(const std::uint8_t* pixel, int channel) const {
    if (sample_bytes_ == 1) return pixel[channel];
    return (std::uint64_t{pixel[2 * channel]} << 8) | pixel[2 * channel + 1];  // big-endian, as PNG stores it
  }
  // Writes one sample in the layout that sample() reads. A mean cannot exceed the largest sample,
  // so the casts lose nothing.
  void put(std::size_t index, std::uint64_t value) {
    if (sample_bytes_ == 1) {
      picture_.pixels[index] = static_cast<std::uint8_t>(value);
      return;
    }
    picture_.pixels[2 * index] = static_cast<std::uint8_t>(value >> 8);
    picture_.pixels[2 * index + 1] = static_cast<std::uint8_t>(value);
  }

  std::uint32_t width_, height_;
  std::uint8_t channels_, sample_bytes_;
  // True when the picture already fits. Then `sums_` and `out_column_` are empty and must not be
  // indexed.
  bool exact_ = true;
  Picture picture_;
  // One running total per output pixel and channel; with alpha, the colour totals are already
  // weighted.
  std::vector<std::uint64_t> sums_;
  std::vector<std::uint32_t> out_column_;
};

std::uint32_t le24(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16); }
// The top byte is widened to unsigned before the shift, since as an int it could be shifted into
// the sign bit.
std::uint32_t le32(const std::uint8_t* p) { return le24(p) | (std::uint32_t{p[3]} << 24); }
// The lowest byte goes first: 319 is written as 3F 01 00.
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
  // Never passes `size`, so the subtraction that finds the remaining bytes cannot wrap.
  std::size_t offset = 0;
};

// libpng requires that its error handler does not return. Only write_png hands over a string for
// the message; when reading, the pointer is null and the text is dropped.
[[noreturn]] void png_fail(png_structp png, png_const_charp message) {
  if (auto* text = static_cast<std::string*>(png_get_error_ptr(png))) *text = message;
  png_longjmp(png, 1);
}
void png_quiet(png_structp, png_const_charp) {}

void png_read_input(png_structp png, png_bytep out, png_size_t length) {
  auto& in = *static_cast<PngInput*>(png_get_io_ptr(png));
  // Compares with what is left, not with `offset + length`, which could overflow. png_error jumps
  // away, so the copy below does not run.
  if (length > in.size - in.offset) png_error(png, "unexpected end of data");
  std::memcpy(out, in.data + in.offset, length);
  in.offset += length;
}

// Row by row, each Adam7 pass on its own, into the scaler: the whole picture is never held.
bool read_png(std::string_view bytes, std::uint32_t max_side, Picture& picture, std::string& refused,
              std::optional<Downscaler>& scaler, std::vector<png_byte>& row) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  PngInput input{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  // An error in the libpng calls below comes back to this point with a nonzero value, so this is
  // the one cleanup for all of them, and for a failed `info` too.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_set_read_fn(png, &input, png_read_input);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // The header alone gives the size, so a huge picture is turned away before the scaler or the row
  // gets memory. `refused` belongs to the caller and survives the jump.
  refused = size_refusal(width, height);
  if (!refused.empty()) png_error(png, "picture too large");
  const int color_type = png_get_color_type(png, info);
  // Brings the many PNG layouts down to one to four channels of 8 or 16 bits, the only ones the
  // scaler knows. A palette picture with transparency becomes RGBA. The requests must come before
  // png_read_update_info, since the channel count, depth and row length read after it describe the
  // converted rows.
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  png_read_update_info(png, info);
  scaler.emplace(width, height, png_get_channels(png, info), png_get_bit_depth(png, info), max_side);
  row.resize(png_get_rowbytes(png, info));  // a whole row, though a pass fills less
  const bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
  // libpng was not asked to merge the passes, so each arrives as a small picture with its own
  // width and height.
  for (int pass = 0; pass < (interlaced ? PNG_INTERLACE_ADAM7_PASSES : 1); ++pass) {
    const png_uint_32 columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
    const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
    if (columns == 0 || rows == 0) continue;  // libpng skips empty passes too
    for (png_uint_32 r = 0; r < rows; ++r) {
      png_read_row(png, row.data(), nullptr);
      // The macros turn a pass position into a picture position: pass 0 starts at column 0 and
      // pass 1 at column 4, both with a step of 8.
      if (!interlaced)
        scaler->add(r, 0, 1, row.data(), columns);
      else
        scaler->add(PNG_ROW_FROM_PASS_ROW(r, pass), PNG_COL_FROM_PASS_COL(0, pass), 1u << PNG_PASS_COL_SHIFT(pass),
                    row.data(), columns);
    }
  }
  // Reading ends with the last pixel row, and chunks after it are not looked at. The struct goes
  // first, so finish() runs when no libpng call can jump any more.
  png_destroy_read_struct(&png, &info, nullptr);
  picture = std::move(*scaler).finish();
  return true;
}

void png_write_output(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// The output is a string in memory, so there is nothing to flush.
void png_flush_output(png_structp) {}

bool write_png(const Picture& picture, std::string& out, std::string& error, std::vector<png_bytep>& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, png_fail, png_quiet);
  if (!png) return error = "cannot create PNG encoder", false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    // png_fail stores its message before it jumps, so an empty text here means that `info` could
    // not be made.
    if (error.empty()) error = "cannot create PNG encoder";
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  // Indexed by the channel count, with entry 0 as a filler. The check below must come before the
  // lookup, as a count above 4 would read past the array.
  static constexpr int color_types[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                        PNG_COLOR_TYPE_RGB_ALPHA};
  if (picture.channels < 1 || picture.channels > 4 || (picture.bit_depth != 8 && picture.bit_depth != 16))
    png_error(png, "unsupported picture layout");
  png_set_write_fn(png, &out, png_write_output, png_flush_output);
  png_set_IHDR(png, info, picture.width, picture.height, picture.bit_depth, color_types[picture.channels],
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t stride = std::size_t{picture.width} * picture.channels * (picture.bit_depth / 8);
  // libpng gets bare row pointers and cannot know where the buffer ends, so a short one has to be
  // caught here.
  if (picture.pixels.size() < stride * picture.height) png_error(png, "picture data is shorter than its size");
  rows.resize(picture.height);
  // libpng's row type is not const, but writing only reads the rows. The pointers lead into
  // `picture.pixels`, which must not change until the image is written.
  for (std::uint32_t y = 0; y < picture.height; ++y)
    rows[y] = const_cast<png_bytep>(picture.pixels.data() + y * stride);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// --- JPEG -----------------------------------------------------------------------

struct JpegErrors {
  // Must stay the first member: jpeg_fail gets a pointer to the manager and casts it back to the
  // whole struct to find `jump`.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void jpeg_fail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }
void jpeg_quiet(j_common_ptr) {}

// Scaled by libjpeg while it decodes where it can (1/2, 1/4, 1/8), then into the scaler
// row by row. A progressive picture keeps all its coefficients while it decodes: what
// they may take is bounded, and a picture that needs more is refused.
bool read_jpeg(std::string_view bytes, std::uint32_t max_side, Picture& picture, std::string& refused,
               std::optional<Downscaler>& scaler, std::vector<JSAMPLE>& row) {
  jpeg_decompress_struct info;
  JpegErrors errors;
  // The handlers and the jump target are set before jpeg_create_decompress, because that call can
  // already report an error.
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpeg_fail;
  errors.manager.output_message = jpeg_quiet;
  if (setjmp(errors.jump)) {
    // Running into the memory limit becomes a refusal with its own text; other errors just mean
    // unreadable data. A size refusal already set is kept.
    const int code = errors.manager.msg_code;
    if (refused.empty() && (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY))
      refused = "decoding the picture needs more than " + std::to_string(kMaxDecodeMemory >> 20) + " MiB";
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  // Can be set only after the create call, which makes the memory manager, and must be set before
  // the header is read and decoding takes memory.
  info.mem->max_memory_to_use = kMaxDecodeMemory;
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&info, TRUE);
  // The output is either one grey channel or three of RGB, both of which the scaler takes. The
  // refusals below call jpeg_fail directly to share the cleanup above.
  if (info.jpeg_color_space == JCS_GRAYSCALE) {
    info.out_color_space = JCS_GRAYSCALE;
  } else if (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB) {
    info.out_color_space = JCS_RGB;
  } else {
    jpeg_fail(reinterpret_cast<j_common_ptr>(&info));  // CMYK and YCCK are not read
  }
  refused = size_refusal(info.image_width, info.image_height);
  if (!refused.empty()) jpeg_fail(reinterpret_cast<j_common_ptr>(&info));
  const std::uint32_t longer = std::max(info.image_width, info.image_height);
  info.scale_num = 1;
  // Picks the strongest reduction that still leaves at least `max_side`, so the scaler only ever
  // has to shrink. With 128 asked, 3000 pixels are read at 1/8 (375), while 600 are read at 1/4
  // (150), since 1/8 would give 75.
  info.scale_denom = longer / 8 >= max_side ? 8 : longer / 4 >= max_side ? 4 : longer / 2 >= max_side ? 2 : 1;
  jpeg_start_decompress(&info);
  // The output size and component count are final only after jpeg_start_decompress.
  scaler.emplace(info.output_width, info.output_height, static_cast<std::uint8_t>(info.output_components), 8, max_side);
  row.resize(std::size_t{info.output_width} * info.output_components);
  while (info.output_scanline < info.output_height) {
    // Taken before the read, which moves `output_scanline` on to the next row.
    const JDIMENSION y = info.output_scanline;
    JSAMPROW pointer = row.data();
    jpeg_read_scanlines(&info, &pointer, 1);
    scaler->add(y, 0, 1, row.data(), info.output_width);
  }
  // Reads on to the end of the data and may add warnings, so they are counted after it.
  jpeg_finish_decompress(&info);
  // A warning means corrupt or truncated data that libjpeg papered over.
  const bool clean = errors.manager.num_warnings == 0;
  jpeg_destroy_decompress(&info);
  // On a warning `picture` is left alone, so a cut-off file counts as unreadable and does not
  // yield a half-grey picture.
  if (clean) picture = std::move(*scaler).finish();
  return clean;
}

// --- GIF ------------------------------------------------------------------------

struct GifInput {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t offset = 0;
};

// At the end of the data it returns fewer bytes than asked, which giflib reports as a read error;
// unlike the PNG reader it does not jump.
int gif_read_input(GifFileType* gif, GifByteType* out, int length) {
  auto& in = *static_cast<GifInput*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), in.size - in.offset);
  std::memcpy(out, in.data + in.offset, n);
  in.offset += n;
  return static_cast<int>(n);
}

// The first frame, line by line into a scaler of the logical screen's size: the screen
// itself is never allocated, however large a small file declares it.
bool read_gif_first_frame(GifFileType* gif, std::uint32_t max_side, Picture& picture, std::string& refused,
                          std::vector<GifPixelType>& line, std::vector<std::uint8_t>& pixels) {
  // The palette index drawn as transparent; -1 matches no pixel, as indexes in a line are never
  // negative.
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == TERMINATE_RECORD_TYPE) return false;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
      // A graphics control block comes before its frame. Its first byte is the length, bit 0 of
      // the next says whether a transparent index is given, and byte 4 is that index, hence the
      // length check. A later block replaces an earlier one.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) transparent = (block[1] & 1) ? block[4] : -1;
      // The remaining sub-blocks must be read to the end, or the next record type would be taken
      // from the middle of the extension.
      while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
    const GifImageDesc& frame = gif->Image;
    // The frame's own palette goes before the shared one; with neither, the indexes have no
    // colours and the file is unreadable.
    const ColorMapObject* colors = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colors || gif->SWidth <= 0 || gif->SHeight <= 0 || frame.Width <= 0 || frame.Height <= 0) return false;
    refused = size_refusal(gif->SWidth, gif->SHeight);
    // The frame is checked apart from the screen because the line buffers take its width, which
    // may exceed the screen's.
    if (refused.empty()) refused = size_refusal(frame.Width, frame.Height);
    if (!refused.empty()) return false;
    const long canvas_width = gif->SWidth, canvas_height = gif->SHeight;
    Downscaler scaler(static_cast<std::uint32_t>(canvas_width), static_cast<std::uint32_t>(canvas_height), 4, 8,
                      max_side);
    // The part of each line that lies on the canvas.
    const long first = std::max(0L, -long{frame.Left});
    // A frame of width 10 at Left -3 on a canvas of width 5 has `first` 3 and `last` 8, so five
    // pixels land from canvas column 0 on. For a frame wholly beside the canvas `last` is not
    // above `first`, and nothing is drawn.
    const long last = std::min<long>(frame.Width, canvas_width - frame.Left);
    line.resize(frame.Width);
    pixels.resize(std::size_t(frame.Width) * 4);
    const auto put_line = [&](int y) {
      const long canvas_y = long{frame.Top} + y;
      if (canvas_y < 0 || canvas_y >= canvas_height || first >= last) return;
      for (long x = first; x < last; ++x) {
        std::uint8_t* px = pixels.data() + (x - first) * 4;
        const int index = line[x];
        // An index past the end of the palette is drawn as transparent, so `Colors` is not read
        // out of bounds.
        if (index == transparent || index >= colors->ColorCount) {
          std::memset(px, 0, 4);
          continue;
        }
        px[0] = colors->Colors[index].Red;
        px[1] = colors->Colors[index].Green;
        px[2] = colors->Colors[index].Blue;
        px[3] = 255;
      }
      scaler.add(static_cast<std::uint32_t>(canvas_y), static_cast<std::uint32_t>(frame.Left + first), 1, pixels.data(),
                 static_cast<std::uint32_t>(last - first));
    };
    if (frame.Interlace) {
      // An interlaced frame stores its lines in four passes. With height 10 they arrive as 0, 8,
      // then 4, then 2, 6, then 1, 3, 5, 7, 9.
      static constexpr int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < frame.Height; y += step[pass]) {
          // Lines that fall off the canvas are decoded too, since the compressed data can only be
          // read in sequence; put_line then drops them.
          if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return false;
          put_line(y);
        }
    } else {
      for (int y = 0; y < frame.Height; ++y) {
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return false;
        put_line(y);
      }
    }
    picture = std::move(scaler).finish();
    return true;
  }
}

bool read_gif(std::string_view bytes, std::uint32_t max_side, Picture& picture, std::string& refused) {
  GifInput input{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  int error = 0;
  GifFileType* gif = DGifOpen(&input, gif_read_input, &error);
  if (!gif) return false;
  std::vector<GifPixelType> line;
  std::vector<std::uint8_t> pixels;
  // The work sits in its own function so that each of its early returns still leads to the close
  // below.
  const bool ok = read_gif_first_frame(gif, max_side, picture, refused, line, pixels);
  DGifCloseFile(gif, &error);
  return ok;
}

// --- WebP -----------------------------------------------------------------------

// A still picture of `width` x `height`, scaled by libwebp while it decodes to
// `out_width` x `out_height`.
bool decode_webp_still(std::string_view bytes, bool alpha, std::uint32_t width, std::uint32_t height,
                       std::uint32_t out_width, std::uint32_t out_height, Picture& picture) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return false;
  if (out_width != width || out_height != height) {
    config.options.use_scaling = 1;
    config.options.scaled_width = static_cast<int>(out_width);
    config.options.scaled_height = static_cast<int>(out_height);
  }
  const std::uint8_t channels = alpha ? 4 : 3;
  // The buffer gets its full size before libwebp is given its address, and must not be resized
  // until decoding is over.
  picture = {out_width, out_height, channels, 8,
             std::vector<std::uint8_t>(std::size_t{out_width} * out_height * channels)};
  config.output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
  // Makes libwebp write straight into `picture.pixels`. The vector keeps ownership, so
  // WebPFreeDecBuffer below does not free the pixels.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = picture.pixels.data();
  config.output.u.RGBA.stride = static_cast<int>(out_width * channels);
  config.output.u.RGBA.size = picture.pixels.size();
  const bool ok =
      WebPDecode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &config) == VP8_STATUS_OK;
  WebPFreeDecBuffer(&config.output);
  return ok;
}

// The first ANMF frame, re-wrapped as a still WebP, scaled as its canvas is and placed
// on it.
bool decode_webp_first_frame(std::string_view bytes, std::uint32_t max_side, Picture& picture, std::string& refused) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::uint32_t canvas_width = 0, canvas_height = 0;
  // Chunks start after the 12 bytes of "RIFF", the file size and "WEBP"; each has a four-byte
  // name, a four-byte length and its payload.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string_view fourcc = bytes.substr(at, 4);
    const std::size_t size = le32(data + at + 4);
    // The loop condition guarantees that `at + 8` is within the data, so the subtraction cannot
    // wrap, and after this test the whole payload can be read.
    if (size > bytes.size() - at - 8) return false;
    const std::uint8_t* payload = data + at + 8;
    if (fourcc == "VP8X" && size >= 10) {
      // The canvas sides are stored less one in 24 bits: 3F 01 00 is 319 and means 320.
      canvas_width = le24(payload + 4) + 1;
      canvas_height = le24(payload + 7) + 1;
    } else if (fourcc == "ANMF" && size >= 16) {
      // The canvas size must be known by now, since the frame is placed and scaled by it; a frame
      // that comes before the VP8X chunk is not read.
      if (canvas_width == 0 || canvas_height == 0) return false;
      refused = size_refusal(canvas_width, canvas_height);
      if (!refused.empty()) return false;
      // Offsets are stored halved, so 5 means 10 pixels, while the frame's sides are stored less
      // one.
      const std::uint32_t left = le24(payload) * 2, top = le24(payload + 3) * 2;
      const std::uint32_t width = le24(payload + 6) + 1, height = le24(payload + 9) + 1;
      // The frame's own size is checked before decoding: a small file may declare a
      // frame far larger than its canvas.
      refused = size_refusal(width, height);
      // The sums are taken in 64 bits. A frame that reaches past its canvas is unreadable data,
      // whereas one that is too large leaves its text in `refused`.
      if (!refused.empty() || std::uint64_t{left} + width > canvas_width || std::uint64_t{top} + height > canvas_height)
        return false;
      std::string alpha_chunk, image_chunk;
      // The frame's own chunks follow its 16-byte header. Alpha data comes before the image, so
      // the search stops at the image.
      for (std::size_t sub = 16; sub + 8 <= size;) {
        const std::string_view sub_fourcc(reinterpret_cast<const char*>(payload + sub), 4);
        const std::size_t sub_size = le32(payload + sub + 4);
        if (sub_size > size - sub - 8) return false;
        // Counts header, payload and pad byte: a payload of 5 gives 14. The last chunk may lack
        // its pad, so the copies are cut to the frame's end and padded again where their length is
        // odd.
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
      // A separate alpha chunk is valid only behind a VP8X header. VP8L data carries its own
      // alpha, so for it the chunk is left out.
      if (!alpha_chunk.empty() && image_chunk.starts_with("VP8 ")) {
        still += "VP8X";
        // The payload is 10 bytes: one flag byte and three reserved ones, then both sides less one
        // in three bytes each. 0x10 is the alpha flag.
        put_le32(still, 10);
        // The length is given because the text holds NULs and would otherwise end after its first
        // byte.
        still += std::string("\x10\0\0\0", 4);
        put_le24(still, width - 1);
        put_le24(still, height - 1);
        still += alpha_chunk;
      }
      still += image_chunk;
      std::string riff_size;
      // The RIFF length leaves out the name and the length field themselves: with a 100-byte image
      // chunk and no alpha, `still` has 112 bytes and the field says 104.
      put_le32(riff_size, static_cast<std::uint32_t>(still.size() - 8));
      still.replace(4, 4, riff_size);
      // The size limit was checked on the frame header's figures, so the image data must declare
      // the same ones before it is decoded.
      WebPBitstreamFeatures features;
      if (WebPGetFeatures(reinterpret_cast<const std::uint8_t*>(still.data()), still.size(), &features) !=
              VP8_STATUS_OK ||
          features.width != static_cast<int>(width) || features.height != static_cast<int>(height))
        return false;
      // Frame and offsets take the canvas's scale.
      const auto [out_width, out_height] = fitted_size(canvas_width, canvas_height, max_side);
      // On a canvas scaled from 1000 to 128, an offset of 250 becomes 32 and a width of 500
      // becomes 64. Fractions are cut off, so the sides below are kept at 1 or more.
      const auto scaled = [](std::uint32_t length, std::uint32_t out, std::uint32_t in) {
        return static_cast<std::uint32_t>(std::uint64_t{length} * out / in);
      };
      const std::uint32_t frame_width = std::max<std::uint32_t>(1, scaled(width, out_width, canvas_width));
      const std::uint32_t frame_height = std::max<std::uint32_t>(1, scaled(height, out_height, canvas_height));
      const std::uint32_t frame_left = scaled(left, out_width, canvas_width),
                          frame_top = scaled(top, out_height, canvas_height);
      Picture frame;
      // Alpha is asked for even if the frame has none, so that its rows have the canvas's four
      // bytes per pixel and can be copied whole.
      if (!decode_webp_still(still, true, width, height, frame_width, frame_height, frame)) return false;
      // Starts fully transparent, and what the frame does not cover stays so.
      picture = {out_width, out_height, 4, 8, std::vector<std::uint8_t>(std::size_t{out_width} * out_height * 4, 0)};
      // Limits each copied row to the canvas's right edge, as the loop condition does for the
      // lower edge.
      const std::uint32_t run = frame_left < out_width ? std::min(frame_width, out_width - frame_left) : 0;
      for (std::uint32_t y = 0; run > 0 && y < frame_height && frame_top + y < out_height; ++y) {
        std::memcpy(picture.pixels.data() + (std::size_t(frame_top + y) * out_width + frame_left) * 4,
                    frame.pixels.data() + std::size_t(y) * frame_width * 4, std::size_t(run) * 4);
      }
      return true;
    }
    // An odd payload is followed by a pad byte that its length does not count.
    at += 8 + size + (size & 1);
  }
  return false;
}

bool read_webp(std::string_view bytes, std::uint32_t max_side, Picture& picture, std::string& refused) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &features) != VP8_STATUS_OK ||
      features.width <= 0 || features.height <= 0)
    return false;
  refused = size_refusal(features.width, features.height);
  if (!refused.empty()) return false;
  // For an animation the size checked above is the canvas's; the frame gets its own check when it
  // is found.
  if (features.has_animation) return decode_webp_first_frame(bytes, max_side, picture, refused);
  const auto width = static_cast<std::uint32_t>(features.width), height = static_cast<std::uint32_t>(features.height);
  const auto [out_width, out_height] = fitted_size(width, height, max_side);
  return decode_webp_still(bytes, features.has_alpha, width, height, out_width, out_height, picture);
}

// Where the prolog of an XML document ends: past an optional byte order mark, white
// space, the XML declaration, comments, processing instructions and the doctype.
// Nothing when a part of it is not closed within the bytes looked at.
std::optional<std::size_t> skip_xml_prolog(std::string_view text) {
  std::size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  for (;;) {
    at = text.find_first_not_of(" \t\r\n", at);
    // Nothing but white space was left, so there is no root element to point at.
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
    // The search starts behind the two opening characters, so that the '?' of "<?" is not taken
    // for the start of "?>".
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
  // The prefix alone would also match a longer name such as "<svgfoo>", so the next character must
  // end the name. A head that stops right after "<svg" is not accepted.
  if (!root || !head.substr(*root).starts_with("<svg")) return false;
  const std::size_t after = *root + 4;
  return after < head.size() && std::string_view(" \t\r\n/>").find(head[after]) != std::string_view::npos;
}

}  // namespace

// The fixed signatures are tested first, as the SVG test may have to scan the whole head. A match
// speaks for the first bytes only; the rest may still fail to decode.
std::optional<ImageFormat> sniff_image_format(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return ImageFormat::Png;
  if (bytes.starts_with("\xFF\xD8\xFF")) return ImageFormat::Jpeg;
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return ImageFormat::Gif;
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return ImageFormat::WebP;
  if (is_svg_document(bytes)) return ImageFormat::Svg;
  return std::nullopt;
}

Result<std::optional<Picture>> decode_image_bytes(std::string_view bytes, std::uint32_t max_side) {
  // Shared by all threads, so at most kConcurrentDecodes pictures take up decoding memory at a
  // time; further callers wait here.
  static std::counting_semaphore<kConcurrentDecodes> slots(kConcurrentDecodes);
  // Declared before the picture and the readers' buffers, so it is destroyed after them: they are
  // already freed when the memory is trimmed and the next decode is let in. The destructor gives
  // the slot back on each way out.
  struct Slot {
    Slot() { slots.acquire(); }
    ~Slot() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
      // glibc keeps what a thread frees in that thread's arena: without this, each
      // thread of the blocking pool would go on holding a large picture's buffers.
      // Sanitizer builds bring their own allocator, and glibc's arenas are never set up.
      malloc_trim(0);
#endif
      slots.release();
    }
  } slot;
  // Zero is taken as 1, so the readers work with a real limit.
  max_side = std::max<std::uint32_t>(max_side, 1);
  Picture picture;
  std::string refused;
  bool ok = false;
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) {
    std::optional<Downscaler> scaler;
    std::vector<png_byte> row;
    ok = read_png(bytes, max_side, picture, refused, scaler, row);
  } else if (bytes.starts_with("\xFF\xD8\xFF")) {
    std::optional<Downscaler> scaler;
    std::vector<JSAMPLE> row;
    ok = read_jpeg(bytes, max_side, picture, refused, scaler, row);
  } else if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) {
    ok = read_gif(bytes, max_side, picture, refused);
  } else if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") {
    ok = read_webp(bytes, max_side, picture, refused);
  }
  // Checked first, since a refusal also leaves `ok` false. A picture over a limit is an error with
  // a text; broken data, an unknown format or SVG is a success that holds no picture.
  if (!refused.empty()) return fail(std::move(refused));
  if (!ok) return std::optional<Picture>();
  return std::optional<Picture>(std::move(picture));
}

// The output, the error text and the row pointers live here, outside the function that calls
// setjmp. On failure the partly written output is dropped.
Result<std::string> encode_png(const Picture& picture) {
  std::string out, error;
  std::vector<png_bytep> rows;
  if (!write_png(picture, out, error, rows)) return fail(error);
  return out;
}

// The PNG is complete in memory before the file is touched, so a failed encoding leaves an
// existing file as it was.
Status save_png_file(const std::filesystem::path& path, const Picture& picture) {
  const std::string png = QUILLO_TRY(encode_png(picture));
  return write_file_replacing(path, png);
}

}  // namespace quillo::emoji_cache
