// Decoding, PNG previews and the removal of one key's old files.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <future>

#include "cache_fixture.h"
#include "emoji_cache/image_codec.h"
#include "emoji_cache/preview.h"
#include "peak_memory.h"
#include "test_images.h"

namespace quillo::emoji_cache {
namespace {

using quillo::testing::make_animated_webp;
using quillo::testing::make_gif;
using quillo::testing::make_jpeg;
using quillo::testing::make_png;
using quillo::testing::make_png_by_rows;
using quillo::testing::make_webp;
using quillo::testing::peak_memory_of;
using quillo::testing::png_header;
using quillo::testing::with_jpeg_size;
using testing::names_in;
using testing::read_file;
using testing::TempCache;
using testing::write_file;

// This thread's CPU time: a busy machine does not stretch it, decoding a picture would.
std::chrono::nanoseconds thread_cpu_time() {
  // A zero start value leaves both fields defined before the clock fills them in.
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  // The clock gives whole seconds and the nanoseconds past them as two fields, so both go into the
  // sum: 2 s and 5 ns become 2000000005 ns.
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The picture of bytes that decode without being refused; nothing for no picture.
std::optional<Picture> decoded(std::string_view bytes, std::uint32_t max_side = kPreviewMaxSide) {
  // The result has two layers. The outer one holds an error when the bytes are refused, and the
  // inner one is empty when they are no picture.
  auto picture = decode_image_bytes(bytes, max_side);
  // The streamed error() is evaluated only when the check fails, so it is not read from a result
  // that holds no error.
  EXPECT_TRUE(picture) << picture.error();
  // A refusal is already recorded as a failure here and then looks like no picture to the caller.
  // The tests therefore assert the returned optional before they use its fields.
  return picture ? std::move(*picture) : std::nullopt;
}

// Each case pairs an encoded picture with the layout the decoder must give it, so a change in how
// a format is unpacked shows as a wrong channel count or depth.
TEST(EmojiImageDecode, KeepsTheDecodedColourTypeAndDepth) {
  struct Case {
    const char* name;
    std::string bytes;
    std::uint32_t width, height;
    int channels, bit_depth;
  };
  // The decoded layout can differ from the stored one. One-bit grey widens to 8 bits, a palette
  // becomes RGB, a tRNS chunk adds an alpha channel (grey goes from 1 channel to 2, a palette from
  // 3 to 4), and a GIF comes out with 4 channels even when nothing in it is transparent.
  const Case cases[] = {
      {"png rgba8", make_png(5, 3, PNG_COLOR_TYPE_RGB_ALPHA, 8), 5, 3, 4, 8},
      {"png rgb16", make_png(4, 4, PNG_COLOR_TYPE_RGB, 16), 4, 4, 3, 16},
      {"png grey16", make_png(7, 2, PNG_COLOR_TYPE_GRAY, 16), 7, 2, 1, 16},
      {"png grey+alpha8", make_png(3, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 8), 3, 3, 2, 8},
      {"png grey1", make_png(9, 2, PNG_COLOR_TYPE_GRAY, 1), 9, 2, 1, 8},
      {"png grey+tRNS", make_png(3, 3, PNG_COLOR_TYPE_GRAY, 8, true), 3, 3, 2, 8},
      {"png palette", make_png(6, 6, PNG_COLOR_TYPE_PALETTE, 8), 6, 6, 3, 8},
      {"png palette4+tRNS", make_png(6, 6, PNG_COLOR_TYPE_PALETTE, 4, true), 6, 6, 4, 8},
      {"png interlaced", make_png(11, 9, PNG_COLOR_TYPE_RGB, 8, false, true), 11, 9, 3, 8},
      {"jpeg rgb", make_jpeg(16, 8, false), 16, 8, 3, 8},
      {"jpeg grey", make_jpeg(5, 5, true), 5, 5, 1, 8},
      {"gif", make_gif(8, 6, {{.width = 8, .height = 6}}), 8, 6, 4, 8},
      {"webp lossy", make_webp(10, 7, false, false), 10, 7, 3, 8},
      {"webp lossless alpha", make_webp(10, 7, true, true), 10, 7, 4, 8},
      {"webp lossy alpha", make_webp(6, 6, true, false), 6, 6, 4, 8},
  };
  for (const auto& c : cases) {
    const auto picture = decoded(c.bytes);
    ASSERT_TRUE(picture) << c.name;
    EXPECT_EQ(picture->width, c.width) << c.name;
    EXPECT_EQ(picture->height, c.height) << c.name;
    EXPECT_EQ(picture->channels, c.channels) << c.name;
    EXPECT_EQ(picture->bit_depth, c.bit_depth) << c.name;
    // Rows are packed without padding and a 16-bit sample takes two bytes. The 4x4 RGB picture at
    // 16 bits needs 4 * 4 * 3 * 2 = 96 bytes, and the 9x2 one-bit grey needs 18 once widened.
    EXPECT_EQ(picture->pixels.size(), std::size_t(c.width) * c.height * c.channels * (c.bit_depth / 8)) << c.name;
  }
}

// Two outcomes are kept apart: bytes that are no whole picture give an empty success, while a
// picture whose header asks for too much gives an error.
TEST(EmojiImageDecode, RefusesWhatIsNoWholeSupportedPicture) {
  const std::string png = make_png(8, 8, PNG_COLOR_TYPE_RGB, 8);
  const std::string jpeg = make_jpeg(32, 32, false);
  const std::string gif = make_gif(8, 8, {{.width = 8, .height = 8}});
  const std::string webp = make_webp(8, 8, false, false);
  // An IHDR of 10000 x 10000 (100 Mi pixels) with a valid CRC: refused before any pixel is read.
  std::string huge = png.substr(0, 33);
  // Width sits at bytes 16 to 19 and height at 20 to 23, both big-endian, and 0x2710 is 10000. The
  // length 8 is passed because the literal starts with a zero byte, which would otherwise end it.
  huge.replace(16, 8, std::string("\0\0\x27\x10\0\0\x27\x10", 8));
  std::uint32_t crc = 0xffffffff;  // CRC-32 of the chunk type and data
  // Bytes 12 to 15 are the chunk type and 16 to 28 its 13 data bytes. The length field before them
  // is not part of a PNG checksum.
  for (int i = 12; i < 29; ++i) {
    crc ^= static_cast<std::uint8_t>(huge[i]);
    // The mask 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
    // polynomial is applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320 & (0u - (crc & 1)));
  }
  crc ^= 0xffffffff;
  // PNG stores the checksum with its high byte first: i = 0 shifts by 24 and i = 3 by 0.
  for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  huge += png.substr(33);
  // The cut pictures still start with a valid signature, so it takes more than a look at the first
  // bytes to tell that they are not whole.
  const std::pair<const char*, std::string> cases[] = {
      {"svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>)"},
      {"html", "<!doctype html><title>404</title>"},
      {"empty", ""},
      {"png cut short", png.substr(0, png.size() / 2)},
      {"jpeg cut short", jpeg.substr(0, jpeg.size() / 2)},
      {"gif cut short", gif.substr(0, gif.size() - 8)},
      {"webp cut short", webp.substr(0, webp.size() / 2)},
      {"signature only", "\x89PNG\r\n\x1a\n"},
      {"too many pixels", huge},
  };
  for (const auto& [name, bytes] : cases) {
    // The decoder is called directly, since decoded() would record the expected refusal of the
    // huge picture as a test failure.
    const auto picture = decode_image_bytes(bytes);
    // The string_view makes this a comparison of text. Two plain char pointers would be compared
    // by address.
    if (name == std::string_view("too many pixels"))
      EXPECT_FALSE(picture) << name;  // refused for its size, with an error
    else
      EXPECT_TRUE(picture && !*picture) << name;  // no picture: no error
  }
}

// A GIF frame may cover just part of the screen. What it leaves uncovered must be transparent, and
// the second frame must not reach the result.
TEST(EmojiImageDecode, GifFirstFrameOnATransparentCanvas) {
  // Frame 1: a red 2x2 square at (1,1), colour 0 transparent; frame 2 all green.
  const std::string gif =
      make_gif(4, 4,
               {{.left = 1, .top = 1, .width = 2, .height = 2, .colour_index = 1, .transparent_index = 0},
                {.width = 4, .height = 4, .colour_index = 2}});
  const auto picture = decoded(gif);
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->width, 4u);
  // Rows are 4 pixels of 4 bytes, so pixel (2, 2) starts at byte (2 * 4 + 2) * 4 = 40.
  const auto pixel = [&](int x, int y) {
    const auto* p = picture->pixels.data() + (y * 4 + x) * 4;
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(pixel(0, 0), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(pixel(1, 1), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(2, 2), (std::vector<int>{255, 0, 0, 255}));
  // The frame covers x and y from 1 to 2, so (3, 3) lies just outside it. It would be green if the
  // second frame had been drawn.
  EXPECT_EQ(pixel(3, 3), (std::vector<int>{0, 0, 0, 0}));

  // Both pixels use palette colour 3, blue, which the frame marks as transparent. All 2 * 1 * 4 =
  // 8 bytes must be zero, so the blue may not remain beneath a zero alpha.
  const std::string transparent_pixels =
      make_gif(2, 1, {{.width = 2, .height = 1, .colour_index = 3, .transparent_index = 3}});
  EXPECT_EQ(decoded(transparent_pixels)->pixels, std::vector<std::uint8_t>(8, 0));
}

TEST(EmojiImageDecode, InterlacedGifRowsLandInPlace) {
  std::vector<int> rows;
  // Neighbouring rows differ in colour, so a row put in the wrong place is noticed. The second row
  // stored in the file is row 8, blue, while row 1 of the picture must be green.
  for (int y = 0; y < 10; ++y) rows.push_back(1 + y % 3);
  const auto picture = decoded(make_gif(1, 10, {{.width = 1, .height = 10, .interlaced = true, .row_colours = rows}}));
  ASSERT_TRUE(picture);
  for (int y = 0; y < 10; ++y) {
    const int channel = rows[y] - 1;  // 1 red, 2 green, 3 blue
    // The picture is one pixel wide, so a row is 4 bytes. Row 5 has colour 1 + 5 % 3 = 3, which is
    // channel 2 and byte 22.
    EXPECT_EQ(picture->pixels[y * 4 + channel], 255) << "row " << y;
  }
}

// The first frame covers 2x2 of a 6x4 canvas and the second covers it all in green, so the result
// shows which frame was taken and what fills the rest.
TEST(EmojiImageDecode, AnimatedWebpFirstFrame) {
  const std::string webp = make_animated_webp(
      6, 4, {{.left = 2, .top = 0, .width = 2, .height = 2, .r = 255}, {.width = 6, .height = 4, .g = 255}});
  const auto picture = decoded(webp);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 6u);
  EXPECT_EQ(picture->height, 4u);
  EXPECT_EQ(picture->channels, 4);
  const auto pixel = [&](int x, int y) {
    const auto* p = picture->pixels.data() + (y * 6 + x) * 4;
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(pixel(2, 0), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(3, 1), (std::vector<int>{255, 0, 0, 255}));
  // Outside the first frame the canvas must be clear. The file names an opaque white background,
  // so white here would mean that colour was used, and green that the second frame was drawn.
  EXPECT_EQ(pixel(0, 0), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(pixel(5, 3), (std::vector<int>{0, 0, 0, 0}));
}

// Comparing decoded samples rather than file bytes leaves the encoder free to compress
// differently. The 16-bit grey source would show swapped or dropped sample bytes.
TEST(EmojiImageEncode, PngRoundTripKeepsPixels) {
  for (const std::string& source :
       {make_png(5, 4, PNG_COLOR_TYPE_GRAY, 16), make_png(3, 3, PNG_COLOR_TYPE_RGB_ALPHA, 8)}) {
    const auto picture = decoded(source);
    ASSERT_TRUE(picture);
    const auto again = decoded(encode_png(*picture).value());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pixels, picture->pixels);
  }
  // The buffer has the right length for this shape, 2 * 2 * 5 = 20 bytes, so the refusal can come
  // only from the channel count.
  EXPECT_FALSE(encode_png(Picture{2, 2, 5, 8, std::vector<std::uint8_t>(20)}));
  // Here the shape is valid but needs 2 * 2 * 4 = 16 bytes and gets 3. Encoding it would read past
  // the end of the buffer.
  EXPECT_FALSE(encode_png(Picture{2, 2, 4, 8, std::vector<std::uint8_t>(3)}));
}

// Rows that are all alike, the samples of column x given by `colour(x)`.
std::function<void(std::uint32_t, std::vector<std::uint8_t>&)> rows_of(
    std::uint32_t width, const std::function<std::vector<std::uint8_t>(std::uint32_t x)>& colour) {
  // The row is built once, up front, because it does not depend on y. With 4-byte colours a width
  // of 2000 gives 8000 bytes.
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t x = 0; x < width; ++x)
    for (const std::uint8_t byte : colour(x)) bytes.push_back(byte);
  // The bytes are captured by value because the returned function outlives this call. It replaces
  // the whole row, whatever that held before.
  return [bytes](std::uint32_t, std::vector<std::uint8_t>& row) { row = bytes; };
}

// Reduction is checked on blocks with known averages, first for colour weighted by alpha and then
// for 16-bit samples from an interlaced file.
TEST(EmojiImageDecode, ScalingAveragesWhatEachPixelCovers) {
  // Opaque red beside transparent green, two by two: the green lends no colour.
  const std::vector<std::uint8_t> red = {255, 0, 0, 255, 0, 255, 0, 0}, green = {0, 255, 0, 0, 255, 0, 0, 255};
  const auto checker = make_png_by_rows(4, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, [&](auto y, auto& row) {
    const auto& two = y % 2 ? green : red;
    // Two pixels are written twice, which makes the 16 bytes of a row of 4 RGBA pixels.
    row = two;
    row.insert(row.end(), two.begin(), two.end());
  });
  auto picture = decoded(checker, 2);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 2u);
  EXPECT_EQ(picture->height, 1u);
  // Each result pixel covers two opaque red and two clear green pixels. Alpha is (255 + 255 + 0 +
  // 0) / 4 = 127.5, rounded to 128, and the colour stays pure red because it is weighted by alpha.
  // A plain average would mix in green.
  EXPECT_EQ(picture->pixels, (std::vector<std::uint8_t>{255, 0, 0, 128, 255, 0, 0, 128}));

  // 16-bit grey stays 16-bit; interlaced passes land where they belong.
  const auto stripes =
      make_png_by_rows(6, 6, PNG_COLOR_TYPE_GRAY, 16, true, rows_of(6, [](auto x) {
                         return x < 3 ? std::vector<std::uint8_t>{0x12, 0x34} : std::vector<std::uint8_t>{0xff, 0xff};
                       }));
  picture = decoded(stripes, 2);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->bit_depth, 16);
  // Each result pixel covers a 3x3 block of one grey, so the averages are exact. Samples are
  // stored high byte first, as in the PNG.
  EXPECT_EQ(picture->pixels, (std::vector<std::uint8_t>{0x12, 0x34, 0xff, 0xff, 0x12, 0x34, 0xff, 0xff}));
}

// The limits must act on the sizes in the header, before pixels are unpacked. Time, memory, the
// error text and the untouched folder are checked together for each format.
TEST(EmojiPreview, PicturesBeyondAStickerAreRefusedQuicklyAndSmall) {
  // The message repeats the offending width and height, which may be those of a single GIF frame
  // rather than of the whole screen.
  const auto too_large = [](std::uint64_t width, std::uint64_t height) {
    return "the picture is " + std::to_string(width) + "x" + std::to_string(height) +
           " pixels, more than a sticker may be (4096 on a side, 16000000 in all)";
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;
  };
  // The cases separate the limits. 4096x4000 keeps to the side limit but has 16384000 pixels, and
  // 1x4097 has few pixels but too long a side. The 3400x3400 JPEG passes both with 11560000
  // pixels, yet 6 bytes for each make 69360000, above the 67108864 of 64 MiB.
  const Case cases[] = {
      {"png 8192x8192 16-bit, 520 KB", make_png_by_rows(8192, 8192, PNG_COLOR_TYPE_RGB_ALPHA, 16),
       too_large(8192, 8192)},
      {"png 4096x4000", make_png_by_rows(4096, 4000, PNG_COLOR_TYPE_GRAY, 8), too_large(4096, 4000)},
      {"png 1x4097", make_png_by_rows(1, 4097, PNG_COLOR_TYPE_GRAY, 8), too_large(1, 4097)},
      {"gif screen 8192x8192, 41 bytes", make_gif(8192, 8192, {{.width = 1, .height = 1}}), too_large(8192, 8192)},
      {"gif frame wider than a sticker", make_gif(16, 16, {{.width = 5000, .height = 1}}), too_large(5000, 1)},
      {"jpeg 5000x8", with_jpeg_size(make_jpeg(16, 16, true), 5000, 8), too_large(5000, 8)},
      // Within the size, but a progressive picture keeps 6 bytes a pixel of coefficients.
      {"progressive 4:4:4 jpeg 3400x3400", with_jpeg_size(make_jpeg(16, 16, false, true, true), 3400, 3400),
       "decoding the picture needs more than 64 MiB"},
      {"webp 5000x2", make_webp(5000, 2, false, true), too_large(5000, 2)},
      {"animated webp canvas 8192x8192", make_animated_webp(8192, 8192, {{.width = 2, .height = 2}}),
       too_large(8192, 8192)},
  };
  for (const auto& c : cases) {
    TempCache cache;
    // The outcome is declared outside the measured function so that it can be examined after the
    // measurement.
    PreviewOutcome preview;
    const auto start = thread_cpu_time();
    const std::size_t peak = peak_memory_of([&] { preview = write_emoji_preview(cache.root(), "bomb", c.bytes); });
    EXPECT_LT(thread_cpu_time() - start, std::chrono::seconds(1)) << c.name;
    // Unpacked, the 8192x8192 picture of 16-bit RGBA would take 8 bytes a pixel, 512 MiB in all,
    // so this limit tells an early refusal from a late one.
    EXPECT_LT(peak, std::size_t{100} << 20) << c.name;
    EXPECT_EQ(preview.error(), "emoji preview refused: " + c.error) << c.name;
    // A refusal must leave nothing behind, neither a preview nor a partly written file.
    EXPECT_TRUE(names_in(cache.root()).empty()) << c.name;
  }
}

// The longer side becomes 512 and the other follows in proportion, while colour type and depth
// stay those of the decoded picture.
TEST(EmojiPreview, LargePicturesArePreviewedAtABoundedSize) {
  const std::vector<std::uint8_t> red = {255, 0, 0, 255}, blue = {0, 0, 255, 255}, clear = {0, 0, 0, 0};
  struct Case {
    const char* name;
    std::string bytes;
    std::uint32_t width, height;
    int color_type, bit_depth;
    // Preview pixels (x, y) and the samples each must hold, in the preview's layout.
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::vector<std::uint8_t>>> pixels;
  };
  // Heights are rounded to the nearest pixel: 700 * 512 / 1300 = 275.7 gives 276, and 600 * 512 /
  // 1800 = 170.7 gives 171. The colour edges are placed to fall between preview pixels, as 1000 of
  // 2000 columns maps to exactly 256, so the samples on both sides are unmixed. An empty pixel
  // list checks the header alone.
  const Case cases[] = {
      {"png 2000x1000 red | blue",
       make_png_by_rows(2000, 1000, PNG_COLOR_TYPE_RGB_ALPHA, 8, false,
                        rows_of(2000, [&](auto x) { return x < 1000 ? red : blue; })),
       512,
       256,
       PNG_COLOR_TYPE_RGB_ALPHA,
       8,
       {{0, 0, red}, {255, 128, red}, {256, 128, blue}, {511, 255, blue}}},
      {"interlaced 16-bit grey 1300x700",
       make_png_by_rows(1300, 700, PNG_COLOR_TYPE_GRAY, 16, true,
                        [](auto y, auto& row) { std::fill(row.begin(), row.end(), y < 350 ? 0x40 : 0xff); }),
       512,
       276,
       PNG_COLOR_TYPE_GRAY,
       16,
       {{0, 0, {0x40, 0x40}}, {511, 275, {0xff, 0xff}}}},
      {"jpeg 4096x2048", make_jpeg(4096, 2048, true), 512, 256, PNG_COLOR_TYPE_GRAY, 8, {}},
      {"progressive jpeg 1800x600", make_jpeg(1800, 600, false, true), 512, 171, PNG_COLOR_TYPE_RGB, 8, {}},
      {"gif 1024x1024, a red frame at the top right",
       make_gif(1024, 1024, {{.left = 512, .top = 0, .width = 512, .height = 512, .colour_index = 1}}),
       512,
       512,
       PNG_COLOR_TYPE_RGB_ALPHA,
       8,
       {{100, 100, clear}, {300, 100, red}, {511, 255, red}, {300, 300, clear}}},
      {"webp 1200x300", make_webp(1200, 300, false, true), 512, 128, PNG_COLOR_TYPE_RGB, 8, {}},
      {"animated webp 1200x1200, a blue frame at the bottom right",
       make_animated_webp(1200, 1200, {{.left = 600, .top = 600, .width = 600, .height = 600, .b = 255}}),
       512,
       512,
       PNG_COLOR_TYPE_RGB_ALPHA,
       8,
       {{100, 100, clear}, {255, 255, clear}, {256, 256, blue}, {511, 511, blue}}},
  };
  for (const auto& c : cases) {
    TempCache cache;
    const auto preview = write_emoji_preview(cache.root(), "big", c.bytes);
    ASSERT_TRUE(preview && *preview) << c.name << ": " << (preview ? "no picture" : preview.error());
    const std::string png = read_file(**preview);
    // The header is parsed without the decoder, so an error shared by encoder and decoder cannot
    // hide a wrong size or type.
    const auto header = png_header(png);
    EXPECT_EQ(header.width, c.width) << c.name;
    EXPECT_EQ(header.height, c.height) << c.name;
    EXPECT_EQ(header.color_type, c.color_type) << c.name;
    EXPECT_EQ(header.bit_depth, c.bit_depth) << c.name;
    // The preview is already within the default side limit, so decoding it does not scale it again
    // and its pixels can be compared exactly.
    const auto written = decoded(png);
    ASSERT_TRUE(written) << c.name;
    // This gives 4 bytes for 8-bit RGBA and 2 for 16-bit grey.
    const std::size_t pixel_bytes = std::size_t{written->channels} * written->bit_depth / 8;
    for (const auto& [x, y, samples] : c.pixels) {
      // Pixel (255, 128) of a 512-wide RGBA preview starts at (128 * 512 + 255) * 4 = 263164.
      const auto* at = written->pixels.data() + (std::size_t{y} * written->width + x) * pixel_bytes;
      EXPECT_EQ(std::vector<std::uint8_t>(at, at + pixel_bytes), samples) << c.name << " at " << x << "," << y;
    }
  }
}

TEST(EmojiPreview, ManyAtOnceStayWithinMemory) {
  // A progressive picture keeps all its coefficients while it decodes: 40 MB for this
  // one, so sixteen decoded at once would take 650 MB.
  const std::string heavy = make_jpeg(2600, 2600, false, true, true);
  TempCache cache;
  // One decode alone must stay small. The ASSERT inside the lambda leaves just the lambda when it
  // fails, and the test goes on to the next check.
  EXPECT_LT(peak_memory_of([&] { ASSERT_TRUE(write_emoji_preview(cache.root(), "one", heavy).value()); }),
            std::size_t{100} << 20);

  // The slots exist before the threads start and outlive the measured function, so the outcomes
  // can be examined afterwards.
  std::vector<PreviewOutcome> previews(16);
  const std::size_t peak = peak_memory_of([&] {
    std::vector<std::future<PreviewOutcome>> running;
    for (int i = 0; i < 16; ++i)
      running.push_back(std::async(std::launch::async, [&, i] {
        // Each task has its own copy of i and its own key, so the sixteen write different files.
        // The cache and the picture are shared by reference and outlive the tasks, which are
        // waited for below.
        return await_emoji_preview_write(cache.root(), "k" + std::to_string(i), heavy);
      }));
    // Waiting inside the measured function makes the peak cover all sixteen decodes.
    for (int i = 0; i < 16; ++i) previews[i] = running[i].get();
  });
  // 500 MiB is 524288000 bytes, less than the roughly 649 million that sixteen sets of
  // coefficients take, so the limit cannot hold if all of them are in memory together.
  EXPECT_LT(peak, std::size_t{500} << 20);
  for (const auto& preview : previews) {
    ASSERT_TRUE(preview && *preview) << (preview ? "no picture" : preview.error());
    EXPECT_EQ(png_header(read_file(**preview)).width, kPreviewMaxSide);
  }
}

TEST(EmojiPreview, WrittenAsPngOfTheAssetsSizeAndColourType) {
  struct Case {
    const char* name;
    std::string bytes;
    std::uint32_t width, height;
    int color_type, bit_depth;
  };
  // Pictures below the side limit keep their exact size and are not enlarged. The animated GIF
  // yields one still RGBA picture.
  const Case cases[] = {
      {"png grey16", make_png(7, 5, PNG_COLOR_TYPE_GRAY, 16), 7, 5, PNG_COLOR_TYPE_GRAY, 16},
      {"png rgba", make_png(4, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8), 4, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8},
      {"jpeg", make_jpeg(9, 3, false), 9, 3, PNG_COLOR_TYPE_RGB, 8},
      {"gif animated", make_gif(5, 6, {{.width = 5, .height = 6}, {.width = 5, .height = 6, .colour_index = 2}}), 5, 6,
       PNG_COLOR_TYPE_RGB_ALPHA, 8},
      {"webp", make_webp(12, 2, false, true), 12, 2, PNG_COLOR_TYPE_RGB, 8},
  };
  for (const auto& c : cases) {
    TempCache cache;
    // Two levels of folders are absent, so writing the preview has to create both.
    const fs::path dir = cache.root() / "missing" / "pack";  // created for a picture
    const auto preview = write_emoji_preview(dir, "smile", c.bytes);
    ASSERT_TRUE(preview && *preview) << c.name;
    EXPECT_EQ(**preview, dir / "smile.preview.png");
    const auto header = png_header(read_file(**preview));
    EXPECT_EQ(header.width, c.width) << c.name;
    EXPECT_EQ(header.height, c.height) << c.name;
    EXPECT_EQ(header.color_type, c.color_type) << c.name;
    EXPECT_EQ(header.bit_depth, c.bit_depth) << c.name;
    // An exact listing also shows that no temporary file stays beside the preview.
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"smile.preview.png"}) << c.name;
  }
}

TEST(EmojiPreview, NoPictureTouchesNothing) {
  TempCache cache;
  const fs::path dir = cache.root() / "p";
  for (const std::string& bytes : {std::string("<svg/>"), std::string(), std::string("<html>")}) {
    const auto preview = write_emoji_preview(dir, "smile", bytes);
    // Unsupported bytes are a success without a path, so a caller can tell them from a failed
    // write.
    ASSERT_TRUE(preview);
    EXPECT_FALSE(*preview);
  }
  // The folder above the target is checked too: without a picture, not even the directories may be
  // created.
  EXPECT_FALSE(fs::exists(cache.temp.path() / "emoji"));
}

TEST(EmojiPreview, ReplacesAnExistingPreview) {
  TempCache cache;
  const fs::path dir = cache.root();
  write_file(dir / "smile.preview.png", "old");
  ASSERT_TRUE(write_emoji_preview(dir, "smile", make_png(2, 2, PNG_COLOR_TYPE_RGB, 8)));
  // png_header() gives width 0 for the old text, so a width of 2 shows that the content was
  // replaced.
  EXPECT_EQ(png_header(read_file(dir / "smile.preview.png")).width, 2u);
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"smile.preview.png"});
}

TEST(EmojiPreview, EnsureTakesAnyExistingPreviewUnread) {
  TempCache cache;
  const fs::path dir = cache.root();
  // A preview is recognised by its name alone, whatever its extension. The second file belongs to
  // the key "smile.big" and must not be taken for "smile".
  write_file(dir / "smile.preview.webp", "not even a picture");
  write_file(dir / "smile.big.preview.png", "another key's");
  // With the asset absent, any attempt to make a new preview would end in a read error, so success
  // shows that the existing file was used.
  const auto preview = ensure_emoji_preview(dir, "smile", dir / "smile.png");  // the asset does not exist
  ASSERT_TRUE(preview);
  EXPECT_EQ(*preview, dir / "smile.preview.webp");
}

TEST(EmojiPreview, EnsureMakesOneFromTheAssetFile) {
  TempCache cache;
  const fs::path dir = cache.root();
  write_file(dir / "smile.png", make_png(3, 2, PNG_COLOR_TYPE_RGB, 8));
  // The folder has the name of a preview with another extension, so the search must look at the
  // kind of entry and not just at its name.
  fs::create_directories(dir / "smile.preview.jpg" / "inner");  // a folder is no preview
  const auto preview = ensure_emoji_preview(dir, "smile", dir / "smile.png");
  ASSERT_TRUE(preview && *preview);
  EXPECT_EQ(**preview, dir / "smile.preview.png");

  write_file(dir / "doc.svg", "<svg/>");
  // An asset that is readable but no picture gives success without a path, unlike a missing asset,
  // which is an error.
  const auto none = ensure_emoji_preview(dir, "doc", dir / "doc.svg");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST(EmojiPreview, EnsureFailures) {
  TempCache cache;
  const fs::path dir = cache.root();
  fs::create_directories(dir);
  EXPECT_EQ(ensure_emoji_preview(dir, "smile", dir / "smile.png").error(),
            "read emoji cache file for preview failed: No such file or directory (os error 2)");

  write_file(dir / "smile.png", make_png(3, 2, PNG_COLOR_TYPE_RGB, 8));
  // The folder holds the very name the new preview needs. It does not count as an existing
  // preview, so one is made, and putting it in place then fails.
  fs::create_directories(dir / "smile.preview.png");
  EXPECT_EQ(ensure_emoji_preview(dir, "smile", dir / "smile.png").error(),
            "write emoji preview cache file failed: Is a directory (os error 21)");
  // The failed write must clean up after itself: the asset and the folder are all that remain.
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"smile.png", "smile.preview.png"}));
}

TEST(EmojiRemoval, RemovesOnlyTheKeysFiles) {
  TempCache cache;
  const fs::path dir = cache.root() / "p";
  // A name belongs to the key when it is the key itself or continues with one extension, a preview
  // suffix or the meta suffix. "smile.big.png" belongs to another key, "smiley.png" merely starts
  // alike, and "Smile.png" differs in case.
  for (const char* name :
       {"smile", "smile.png", "smile.gif", "smile.preview.png", "smile.preview.webp", "smile.meta.json",
        "smile.big.png", "smile.big.preview.png", "smile.big.meta.json", "smiley.png", "Smile.png"})
    write_file(dir / name);
  write_file(dir / "smile.webp" / "inside.png");  // a folder and its contents stay
  ASSERT_TRUE(remove_cached_emoji_asset(dir, "smile"));
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"Smile.png", "smile.big.meta.json", "smile.big.png",
                                                     "smile.big.preview.png", "smile.webp", "smiley.png"}));
  EXPECT_TRUE(fs::exists(dir / "smile.webp" / "inside.png"));
}

TEST(EmojiRemoval, MissingFolderOrLoneMetaFile) {
  TempCache cache;
  // Having nothing to remove is a success, so cleanup can run before anything was cached.
  EXPECT_TRUE(remove_cached_emoji_asset(cache.root() / "missing", "smile"));
  write_file(cache.root() / "smile.meta.json");
  ASSERT_TRUE(remove_cached_emoji_asset(cache.root(), "smile"));
  EXPECT_TRUE(names_in(cache.root()).empty());
}

TEST(EmojiRemoval, AMetaNameHeldByAFolderFails) {
  TempCache cache;
  write_file(cache.root() / "smile.png");
  // A folder with a file in it stands where the meta file would be, so removing that name fails.
  write_file(cache.root() / "smile.meta.json" / "x");
  EXPECT_TRUE(
      remove_cached_emoji_asset(cache.root(), "smile").error().starts_with("remove old emoji cache meta failed: "));
  // The asset is gone although the call failed: an error here does not mean that the folder is
  // unchanged.
  EXPECT_EQ(names_in(cache.root()), std::vector<std::string>{"smile.meta.json"});
}

TEST(EmojiPreview, BlockingFormsGiveTheOperationsOutcome) {
  TempCache cache;
  const fs::path dir = cache.root();
  const auto written = await_emoji_preview_write(dir, "a", make_png(2, 2, PNG_COLOR_TYPE_RGB, 8));
  ASSERT_TRUE(written && *written);
  // The asset is no picture, so the resolve below can give a path only by finding the preview
  // written before.
  write_file(dir / "a.png", "x");
  EXPECT_EQ(await_emoji_preview_resolve(dir, "a", dir / "a.png").value(), dir / "a.preview.png");
  ASSERT_TRUE(await_emoji_cache_cleanup(dir, "a"));
  EXPECT_TRUE(names_in(dir).empty());
  // Cleanup removed the preview and the asset, so resolving has to read the asset again and fails.
  EXPECT_TRUE(await_emoji_preview_resolve(dir, "a", dir / "a.png")
                  .error()
                  .starts_with("read emoji cache file for preview failed: "));
}

}  // namespace
}  // namespace quillo::emoji_cache
