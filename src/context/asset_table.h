#pragma once
// The front end's files, brotli-compressed one stream per file, compiled into the
// executable. Keys are "/"-rooted paths below the front end's dist folder.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "context/content_policy.h"
#include "platform/core/backend.h"

namespace quillo::context {

struct AssetEntry {
  const char* key;
  std::size_t offset;  // into the blob
  std::size_t compressed_size;
  std::size_t size;
};

class EmbeddedAssetTable {
 public:
  // `entries` sorted by key (byte order); both live as long as the table.
  EmbeddedAssetTable(std::span<const AssetEntry> entries, const unsigned char* blob) : entries_(entries), blob_(blob) {}

  // The table compiled into this executable.
  static EmbeddedAssetTable compiled_in();

  std::size_t size() const { return entries_.size(); }
  std::span<const AssetEntry> entries() const { return entries_; }
  // Exact key → the file's bytes, decompressed on request.
  std::optional<std::string> get(std::string_view key) const;

 private:
  std::span<const AssetEntry> entries_;
  const unsigned char* blob_;
};

// How the app origin answers a request path: percent-decoding, the fallbacks to
// "/index.html", the content type and, in pages, the content policy's loopback sources.
std::optional<platform::Asset> serve_asset(const EmbeddedAssetTable& table, std::string_view request_path,
                                           LoopbackSources loopback);

// Content type by content first (images, fonts, sounds, WebAssembly), then by
// extension; ".svg" always by extension.
std::string asset_mime_type(std::string_view key, std::string_view bytes);

}  // namespace quillo::context
