/*
 * Unpacks a ZIP archive held in memory into a folder in two passes. The first finds the end record
 * by searching backwards, then walks the central directory, checking and collecting its entries.
 * The second creates folders and writes files in directory order. A header refused in the first
 * pass therefore leaves the folder untouched, while a failure in the second leaves what was
 * already written. Sizes, method and checksum come from the central directory; the local header
 * just locates the data.
 */
#include "desktop_updater/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "common/file_system.h"

namespace quillo::desktop_updater {
namespace {

// Record signatures as little-endian numbers: the bytes 50 4B 05 06 ("PK" and two more) read as
// 0x06054b50.
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;

// Little-endian, without a bounds check: the caller must know that at + 1 lies inside. The
// unsigned char cast keeps a byte such as 0x80 from being sign-extended into the upper bits.
std::uint32_t read16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}
// The bytes 50 4B 01 02 give 0x4B50 | 0x0201 << 16 = 0x02014B50. Needs four readable bytes.
std::uint32_t read32(std::string_view bytes, std::size_t at) { return read16(bytes, at) | read16(bytes, at + 2) << 16; }

Status invalid(const std::string& why) { return fail("invalid Zip archive: " + why); }
Status unsupported(const std::string& why) { return fail("unsupported Zip archive: " + why); }

struct Entry {
  std::string name;
  std::uint32_t flags = 0;
  std::uint32_t method = 0;
  std::uint32_t crc = 0;
  // Read from 32-bit fields but held in 64 bits, so that sums such as local_offset + 30 cannot
  // wrap before they are compared with the archive size.
  std::uint64_t compressed = 0;
  std::uint64_t size = 0;
  std::uint64_t local_offset = 0;
};

// A relative path of safe segments; nothing that could step out of the folder.
bool safe_name(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
      name.find(':') != std::string_view::npos || name.find('\0') != std::string_view::npos)
    return false;
  while (!name.empty()) {
    const auto slash = name.find('/');
    const std::string_view segment = name.substr(0, slash);
    if (segment == "..") return false;
    // Segments are compared whole, so "a..b" passes. A directory name such as "dir/" leaves an
    // empty rest after its slash and ends the loop.
    name = slash == std::string_view::npos ? std::string_view{} : name.substr(slash + 1);
  }
  return true;
}

// Streams the entry through `put`, which keeps the checksum and byte count, and compares both with
// the directory's values once the file is closed. An entry refused at that point leaves its file
// on disk.
Status write_entry(std::string_view archive, const Entry& entry, const std::filesystem::path& target) {
  if (entry.local_offset + 30 > archive.size() || read32(archive, entry.local_offset) != kLocalHeader)
    return invalid("invalid local file header");
  // The name and extra lengths are taken from the local header, since its extra field may differ
  // in length from the directory's copy. Offset 100, name 5 and extra 28 put the data at 100 + 30
  // + 5 + 28 = 163.
  const std::uint64_t data_start =
      entry.local_offset + 30 + read16(archive, entry.local_offset + 26) + read16(archive, entry.local_offset + 28);
  // The first test must come first: it keeps the unsigned subtraction in the second from wrapping.
  if (data_start > archive.size() || entry.compressed > archive.size() - data_start)
    return invalid("entry data runs past the end of the archive");
  const std::string_view data = archive.substr(data_start, entry.compressed);

  std::error_code error;
  std::filesystem::create_directories(target.parent_path(), error);
  if (error) return fail(os_error_text(error));
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) return fail(os_error_text(std::error_code(errno, std::generic_category())));

  uLong crc = crc32(0, nullptr, 0);
  std::uint64_t written = 0;
  const auto put = [&](const char* bytes, std::size_t length) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(length));
    written += length;
    out.write(bytes, static_cast<std::streamsize>(length));
  };
  if (entry.method == 0) {
    // Pieces of at most 1 MiB keep each length within zlib's uInt; 2.5 MiB goes out as 1, 1 and
    // 0.5 MiB.
    for (std::size_t at = 0; at < data.size(); at += 1 << 20) {
      const std::string_view piece = data.substr(at, 1 << 20);
      put(piece.data(), piece.size());
    }
  } else {
    z_stream stream{};
    // Negative window bits select raw deflate, as ZIP entries carry no zlib header or trailer. The
    // method here is 8, because extract_zip refuses anything but 0 and 8.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return invalid("cannot start inflating");
    std::vector<char> buffer(1 << 16);
    std::string_view input = data;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
      if (stream.avail_in == 0 && !input.empty()) {
        // avail_in is narrower than size_t on 64-bit systems, so larger input is fed in portions
        // of up to 1 GiB.
        const std::size_t take = std::min<std::size_t>(input.size(), 1u << 30);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream.avail_in = static_cast<uInt>(take);
        input.remove_prefix(take);
      }
      stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
      stream.avail_out = static_cast<uInt>(buffer.size());
      status = inflate(&stream, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END) {
        inflateEnd(&stream);
        return invalid("corrupt deflate stream");
      }
      put(buffer.data(), buffer.size() - stream.avail_out);
      // Stops a stream that yields more than its declared size, at most one 64 KiB buffer too
      // late; the size check below then reports it.
      if (written > entry.size) break;
      // Input is used up and the output buffer was not filled, so nothing is pending and the
      // stream ended without its end marker.
      if (status == Z_OK && stream.avail_in == 0 && input.empty() && stream.avail_out != 0) {
        inflateEnd(&stream);
        return invalid("corrupt deflate stream");
      }
    }
    inflateEnd(&stream);
  }
  out.close();
  if (!out) return fail(os_error_text(std::error_code(errno, std::generic_category())));
  if (written != entry.size) return invalid("entry size does not match its header");
  if (crc != entry.crc) return invalid("invalid checksum");
  return {};
}

}  // namespace

Status extract_zip(std::string_view archive, const std::filesystem::path& folder) {
  // The end-of-directory record sits at the end, after a comment of up to 64 KiB.
  if (archive.size() < 22) return invalid("could not find central directory end");
  std::size_t end = archive.size() - 22;
  // With 100000 bytes the search runs from 99978 down to 100000 - 22 - 65535 = 34443. Starting 22
  // bytes before the end keeps every fixed field of the record readable.
  const std::size_t lowest = archive.size() > 22 + 0xFFFF ? archive.size() - 22 - 0xFFFF : 0;
  while (read32(archive, end) != kEndOfDirectory) {
    if (end == lowest) return invalid("could not find central directory end");
    --end;
  }
  if (read16(archive, end + 4) != 0 || read16(archive, end + 6) != 0) return unsupported("multi-disk archives");
  const std::uint32_t count = read16(archive, end + 10);
  const std::uint64_t directory_size = read32(archive, end + 12);
  const std::uint64_t directory_offset = read32(archive, end + 16);
  // These all-ones values mean that the real number is in a ZIP64 record, which is not read here.
  if (count == 0xFFFF || directory_size == 0xFFFFFFFF || directory_offset == 0xFFFFFFFF)
    return unsupported("ZIP64 archives");
  if (directory_offset + directory_size > end) return invalid("invalid central directory size or offset");

  std::vector<Entry> entries;
  std::size_t at = directory_offset;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (at + 46 > end || read32(archive, at) != kDirectoryEntry) return invalid("invalid central directory header");
    Entry entry;
    entry.flags = read16(archive, at + 8);
    entry.method = read16(archive, at + 10);
    entry.crc = read32(archive, at + 16);
    entry.compressed = read32(archive, at + 20);
    entry.size = read32(archive, at + 24);
    const std::size_t name_length = read16(archive, at + 28);
    // The variable part holds name, extra field and comment. With a name of 8 bytes and no others,
    // the next header starts 46 + 8 = 54 bytes on.
    const std::size_t skip = name_length + read16(archive, at + 30) + read16(archive, at + 32);
    entry.local_offset = read32(archive, at + 42);
    if (at + 46 + skip > end) return invalid("invalid central directory header");
    entry.name = std::string(archive.substr(at + 46, name_length));
    at += 46 + skip;
    if (entry.flags & 1) return unsupported("encrypted entries");
    if (entry.method != 0 && entry.method != 8)
      return unsupported("compression method " + std::to_string(entry.method));
    if (!safe_name(entry.name)) return invalid("entry name leaves the folder: " + entry.name);
    entries.push_back(std::move(entry));
  }

  for (const Entry& entry : entries) {
    const std::filesystem::path target = folder / utf8_path(entry.name);
    // back() needs a non-empty name, which safe_name has ensured. A trailing slash marks a
    // directory, and one that already exists is no error.
    if (entry.name.back() == '/') {
      std::error_code error;
      std::filesystem::create_directories(target, error);
      if (error) return fail(os_error_text(error));
      continue;
    }
    QUILLO_TRY_STATUS(write_entry(archive, entry, target));
  }
  return {};
}

}  // namespace quillo::desktop_updater
