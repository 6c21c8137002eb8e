/*
 * Compresses each pair with Brotli into one shared blob and notes where every piece starts, so
 * that a table can be read from memory. The constructor does all the packing; table() only pairs
 * the entries with the blob's address.
 */
#include "support/asset_fixture.h"

#include <brotli/encode.h>

#include <algorithm>
#include <stdexcept>

namespace quillo::testing {

AssetFixture::AssetFixture(std::initializer_list<std::pair<std::string, std::string>> list) {
  std::vector<std::pair<std::string, std::string>> files(list);
  // Puts the entries in key order; pairs with equal keys are both kept.
  std::sort(files.begin(), files.end());
  keys_.reserve(files.size());
  for (auto& [key, bytes] : files) {
    std::string packed(BrotliEncoderMaxCompressedSize(bytes.size()) + 64, '\0');
    size_t size = packed.size();
    if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                               reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                               reinterpret_cast<uint8_t*>(packed.data())))
      throw std::runtime_error("brotli");
    keys_.push_back(key);
    // The offset is the blob's length before this append: after a first piece of 40 packed bytes,
    // the second starts at 40.
    entries_.push_back({nullptr, blob_.size(), size, bytes.size()});
    blob_.append(packed.data(), size);
  }
  // The pointers stay valid only while keys_ neither grows nor changes.
  for (size_t i = 0; i < keys_.size(); ++i) entries_[i].key = keys_[i].c_str();
}

context::EmbeddedAssetTable AssetFixture::table() const {
  return context::EmbeddedAssetTable(entries_, reinterpret_cast<const unsigned char*>(blob_.data()));
}

}  // namespace quillo::testing
