#pragma once
// An asset table built at test time from (key, bytes) pairs.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "context/asset_table.h"

namespace quillo::testing {

class AssetFixture {
 public:
  AssetFixture(std::initializer_list<std::pair<std::string, std::string>> files);
  AssetFixture(const AssetFixture&) = delete;
  AssetFixture& operator=(const AssetFixture&) = delete;
  context::EmbeddedAssetTable table() const;
  std::vector<context::AssetEntry>& entries() { return entries_; }
  std::string& blob() { return blob_; }

 private:
  std::vector<std::string> keys_;
  std::vector<context::AssetEntry> entries_;
  std::string blob_;
};

}  // namespace quillo::testing
