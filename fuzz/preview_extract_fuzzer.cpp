// The page analysis of the link preview over any bytes: the body as the fetch
// decodes it, searched for the preview record. Every record must be complete,
// clean and writable as JSON; and a meta tag must be found under any key that the
// input's first line spells, its special characters escaped.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text.h"
#include "common/url.h"
#include "fuzz_require.h"
#include "link_preview/page_extract.h"
#include "link_preview/page_preview.h"

namespace {

using namespace quillo;
using namespace quillo::link_preview;

bool cleaned(std::string_view text) { return trim_text(text).size() == text.size() && is_valid_utf8(text); }

void check_record(std::string_view page, const url::Url& page_url) {
  const UrlPreviewMeta meta = preview_meta_from_page(page, page_url, page_url.href());
  require(meta.href == page_url.href(), "href is not the page address", meta.href);
  require(!meta.title.empty() && cleaned(meta.title), "title", meta.title);
  require(!meta.description.empty() && cleaned(meta.description), "description", meta.description);
  const auto icon = url::parse_url(meta.icon_url);
  require(icon && icon->href() == meta.icon_url, "the icon address is not a URL as the parser writes it",
          meta.icon_url);
  (void)url_preview_meta_to_json(meta).dump();  // throws on text that is not UTF-8
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const url::Url page_url = url::parse_url("https://example.com/dir/page.html").value();
  const std::string page = lossy_utf8(std::string_view(reinterpret_cast<const char*>(data), size));
  check_record(page, page_url);

  const std::string key = page.substr(0, page.find('\n'));
  if (key.find_first_of("'\">") == std::string::npos) {
    const std::string tag = "<meta property='" + key + "' content='x'>";
    require(extract_meta_content(tag, key, MetaAttribute::Property) == "x", "escaped key not found", key);
    require(extract_meta_content(page, key, MetaAttribute::Name).size() <= page.size(), "longer than the page");
  }
  return 0;
}
