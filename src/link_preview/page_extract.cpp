#include "link_preview/page_extract.h"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "common/text.h"

namespace quillo::link_preview {
namespace {

// Every occurrence of `from`, left to right, without reading a replacement again.
std::string replace_all(std::string_view text, std::string_view from, char to) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t hit; (hit = text.find(from, at)) != std::string_view::npos; at = hit + from.size()) {
    out.append(text.substr(at, hit - at));
    out += to;
  }
  out.append(text.substr(at));
  return out;
}

std::string meta_pattern(std::string_view templ, std::string_view attribute, std::string_view escaped_key) {
  std::string pattern(templ);
  pattern.replace(pattern.find("{}"), 2, attribute);
  pattern.replace(pattern.find("{}"), 2, escaped_key);
  return pattern;
}

// The key attribute before the content attribute (A), and after it (B).
constexpr std::string_view kMetaKeyFirst = R"re(<meta[^>]+{}=["']{}["'][^>]+content=["']([^"']+)["'])re";
constexpr std::string_view kMetaContentFirst = R"re(<meta[^>]+content=["']([^"']+)["'][^>]+{}=["']{}["'])re";

// A key's two patterns (key before content, content before key).
struct MetaPatterns {
  RE2 key_first;
  RE2 content_first;
  MetaPatterns(std::string_view attribute, const std::string& escaped_key)
      : key_first(meta_pattern(kMetaKeyFirst, attribute, escaped_key), page_regex_options()),
        content_first(meta_pattern(kMetaContentFirst, attribute, escaped_key), page_regex_options()) {
    // Only the engine's size limits can refuse these patterns: a programming fault.
    if (!key_first.ok()) throw std::logic_error("meta regex a: " + key_first.error());
    if (!content_first.ok()) throw std::logic_error("meta regex b: " + content_first.error());
  }
};

// Compiling a pattern, and the automata RE2 builds during its first searches, costs
// far more than a search: each key's patterns are made once per process. The keys
// are the few the preview asks for; past a handful, patterns are made per call.
std::shared_ptr<const MetaPatterns> meta_patterns(std::string_view key, MetaAttribute attribute) {
  constexpr std::size_t kKeptKeys = 16;
  static std::mutex mutex;
  static std::map<std::pair<MetaAttribute, std::string>, std::shared_ptr<const MetaPatterns>> compiled;
  const std::string_view name = attribute == MetaAttribute::Property ? "property" : "name";
  std::pair<MetaAttribute, std::string> id{attribute, std::string(key)};
  std::lock_guard lock(mutex);
  if (const auto found = compiled.find(id); found != compiled.end()) return found->second;
  auto made = std::make_shared<const MetaPatterns>(name, escape_regex(key));
  if (compiled.size() < kKeptKeys) compiled.emplace(std::move(id), made);
  return made;
}

}  // namespace

RE2::Options page_regex_options() {
  RE2::Options options;
  options.set_log_errors(false);
  return options;
}

std::string escape_regex(std::string_view text) {
  static constexpr std::string_view kSpecial = "\\.+*?()|[]{}^$#&-~";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (kSpecial.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string decode_html_entities(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  std::string out = replace_all(text, "&amp;", '&');
  out = replace_all(out, "&quot;", '"');
  out = replace_all(out, "&#39;", '\'');
  out = replace_all(out, "&lt;", '<');
  return replace_all(out, "&gt;", '>');
}

std::string collapse_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool blank_pending = false;
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t blank = white_space_at(text, i)) {
      blank_pending = !out.empty();
      i += blank;
      continue;
    }
    if (blank_pending) out += ' ';
    blank_pending = false;
    const int length = utf8_sequence(text, i);
    const std::size_t step = static_cast<std::size_t>(length > 0 ? length : -length);
    out.append(text.substr(i, step));
    i += step;
  }
  return out;
}

std::string capture_html_text(std::string_view page, const RE2& pattern) {
  if (!pattern.ok() || pattern.NumberOfCapturingGroups() < 1) return {};
  re2::StringPiece groups[2];
  if (!pattern.Match(re2::StringPiece(page.data(), page.size()), 0, page.size(), RE2::UNANCHORED, groups, 2)) return {};
  if (groups[1].data() == nullptr) return {};  // group 1 took no part in the match
  return collapse_white_space(decode_html_entities(std::string_view(groups[1].data(), groups[1].size())));
}

std::string extract_meta_content(std::string_view page, std::string_view key, MetaAttribute attribute) {
  // Both patterns hold the key literally: a page without it matches neither.
  if (page.find(key) == std::string_view::npos) return {};
  const auto patterns = meta_patterns(key, attribute);
  std::string found = capture_html_text(page, patterns->key_first);
  if (!found.empty()) return found;
  return capture_html_text(page, patterns->content_first);
}

}  // namespace quillo::link_preview
