/*
 * Answers a request path with a file from the embedded table. The path is cut and decoded into a
 * key, a few candidate keys are tried in order, and the first one that decompresses supplies the
 * bytes. Its content type is then worked out from those bytes and the key, and HTML pages also
 * pass through the content policy step before they are returned.
 */
#include "context/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstdio>

#include "common/url.h"

namespace quillo::context {
namespace {

// The result includes the dot. A dot before the last slash belongs to a folder, so "/v1.2/readme"
// has no extension.
std::string_view extension_of(std::string_view key) {
  const auto slash = key.rfind('/');
  const auto dot = key.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return key.substr(dot);
}

bool starts_with_bytes(std::string_view bytes, std::string_view magic, std::size_t at = 0) {
  return bytes.size() >= at + magic.size() && bytes.substr(at, magic.size()) == magic;
}

std::optional<std::string_view> sniff(std::string_view b) {
  using namespace std::string_view_literals;
  if (starts_with_bytes(b, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (starts_with_bytes(b, "\xff\xd8\xff"sv)) return "image/jpeg";
  if (starts_with_bytes(b, "GIF87a"sv) || starts_with_bytes(b, "GIF89a"sv)) return "image/gif";
  // RIFF is a container shared by several formats; the tag at byte 8, after the four-byte length,
  // tells WebP from WAVE.
  if (starts_with_bytes(b, "RIFF"sv) && starts_with_bytes(b, "WEBP"sv, 8)) return "image/webp";
  if (starts_with_bytes(b, "wOF2"sv) || starts_with_bytes(b, "wOFF"sv)) return "application/font-woff";
  if (starts_with_bytes(b, "RIFF"sv) && starts_with_bytes(b, "WAVE"sv, 8)) return "audio/x-wav";
  if (starts_with_bytes(b, "ID3"sv)) return "audio/mpeg";
  // MPEG audio without an ID3 tag starts with eleven set bits. The casts matter because char may
  // be signed.
  if (b.size() >= 2 && uint8_t(b[0]) == 0xff && (uint8_t(b[1]) & 0xe0) == 0xe0) return "audio/mpeg";
  // The sv suffix keeps the leading zero byte; as a plain C string this would be empty and match
  // everything.
  if (starts_with_bytes(b, "\0asm"sv)) return "application/wasm";
  return std::nullopt;
}

}  // namespace

// The binary search relies on the entries being sorted by key in byte order.
std::optional<std::string> EmbeddedAssetTable::get(std::string_view key) const {
  auto found = std::lower_bound(entries_.begin(), entries_.end(), key, [](const AssetEntry& entry, std::string_view k) {
    return std::string_view(entry.key) < k;
  });
  if (found == entries_.end() || std::string_view(found->key) != key) return std::nullopt;
  std::string bytes(found->size, '\0');
  // On input this is the room available, on output the number of bytes written, hence the second
  // check against the recorded size.
  std::size_t decoded = bytes.size();
  const auto status = BrotliDecoderDecompress(found->compressed_size, blob_ + found->offset, &decoded,
                                              reinterpret_cast<uint8_t*>(bytes.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != found->size) {
    // A broken build: the table was written wrongly. The request fails without content.
    std::fprintf(stderr, "embedded asset %s does not decompress\n", found->key);
    return std::nullopt;
  }
  return bytes;
}

std::string asset_mime_type(std::string_view key, std::string_view bytes) {
  const std::string_view extension = extension_of(key);
  if (extension == ".svg") return "image/svg+xml";
  if (auto sniffed = sniff(bytes)) return std::string(*sniffed);
  if (extension == ".html") return "text/html";
  if (extension == ".js" || extension == ".mjs") return "text/javascript";
  if (extension == ".css") return "text/css";
  if (extension == ".json") return "application/json";
  return "application/octet-stream";
}

std::optional<platform::Asset> serve_asset(const EmbeddedAssetTable& table, std::string_view request_path,
                                           LoopbackSources loopback) {
  // Cut before decoding, so an encoded "%3F" stays part of the file name.
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  std::string key = url::percent_decode(path);
  if (key.ends_with('/')) key.pop_back();
  if (key.empty()) key = "/index.html";
  if (!key.starts_with('/')) key.insert(key.begin(), '/');
  // "/about/" tries "/about", "/about.html", "/about/index.html" and then "/index.html". An
  // unknown path therefore gets the main page, and nullopt means that even this could not be read.
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if (auto bytes = table.get(candidate)) {
      // Uses the candidate's name, not the requested one, so "/about" served from "/about.html" is
      // still typed as a page.
      std::string mime = asset_mime_type(candidate, *bytes);
      if (mime == "text/html") *bytes = apply_content_policy(std::move(*bytes), loopback);
      return platform::Asset{std::move(*bytes), std::move(mime)};
    }
  }
  return std::nullopt;
}

}  // namespace quillo::context
