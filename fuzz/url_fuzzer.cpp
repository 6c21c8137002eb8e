// Parses the input as an absolute URL and, split at its first line break, as a
// base and a reference joined against it. Every URL that parses must parse again
// to the same text (the URL Standard's idempotence), and writing back its own path,
// query or fragment must change nothing.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/url.h"
#include "fuzz_require.h"

namespace {

void check(const quillo::Result<quillo::url::Url>& parsed) {
  if (!parsed) {
    require(!parsed.error().empty(), "failure without a text");
    return;
  }
  const auto& url = *parsed;
  const std::string& href = url.href();
  auto again = quillo::url::parse_url(href);
  require(again.has_value(), "a serialised URL does not parse", href);
  require(again->href() == href, "a serialised URL parses to another text", href);
  require(href.starts_with(std::string(url.scheme()) + ":"), "href does not start with the scheme", href);
  require(href.find(url.path()) != std::string::npos, "the path is not in href", href);

  auto copy = url;
  copy.set_path(std::string(url.path()));
  require(copy.href() == href, "set_path with the own path changes the URL", href);
  copy.set_query(url.query());
  require(copy.href() == href, "set_query with the own query changes the URL", href);
  copy.set_fragment(url.fragment());
  require(copy.href() == href, "set_fragment with the own fragment changes the URL", href);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check(quillo::url::parse_url(input));

  const std::size_t split = input.find('\n');
  if (split == std::string_view::npos) return 0;
  auto base = quillo::url::parse_url(input.substr(0, split));
  check(base);
  if (base) check(quillo::url::join_url(*base, input.substr(split + 1)));
  return 0;
}
