#pragma once
// fetch_preview_meta_blocking: a pasted address to a preview record. Up to two
// candidate addresses (the other of http and https, or both for an address
// without a scheme) are requested in turn until one gives a non-blank page; its
// title, description and icon link make the record. No page: the fallback record.
#include <chrono>
#include <cstddef>
#include <string_view>
#include <vector>

#include "common/address_filter.h"
#include "common/result.h"
#include "common/url.h"
#include "link_preview/preview_meta.h"

namespace quillo::link_preview {

struct PreviewFetchLimits {
  // For each request: the sending with its redirects, and then the body read.
  std::chrono::milliseconds timeout{4000};
  long max_redirects = 5;
  // Only this much of a body is read and searched.
  std::size_t page_bytes = 204'800;
  // Pasted addresses are outside input.
  net::PeerFilter peers = net::outside_fetch_filter();
};

// "invalid url" when the trimmed input is blank or no candidate parses.
Result<std::vector<url::Url>> preview_candidates(std::string_view input);

// Blocks for at most two requests, each bounded by `limits`. Fails with "invalid
// url", "builder error" or the text of an address `limits.peers` refuses; an
// unreachable site gets the fallback record.
Result<UrlPreviewMeta> fetch_preview_meta_blocking(std::string_view url, const PreviewFetchLimits& limits = {});

}  // namespace quillo::link_preview
