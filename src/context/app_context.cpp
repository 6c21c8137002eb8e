/*
 * Turns the configuration compiled in as JSON into the typed context, and parses the version
 * numbers and server addresses found there. The JSON is parsed once, each required text is fetched
 * by JSON pointer, and the small parsers turn some of those texts into numbers and parts. Failures
 * travel back as Result errors, so a caller gets either a complete context or a message. The build
 * settings are separate: they come straight from generated constants and do not depend on the
 * context having been built.
 */
#include "context/app_context.h"

#include <charconv>
#include <tuple>

#include "context/generated_config.h"

namespace quillo::context {
namespace {

// Accepts plain decimal digits only. The whole text must be consumed, so "12x" fails, as do an
// empty text, a sign and a value too large for unsigned. A leading zero is refused unless the
// number is "0" itself.
Result<unsigned> parse_number(std::string_view text, std::string_view what) {
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || (text.size() > 1 && text[0] == '0'))
    return fail("invalid " + std::string(what) + " `" + std::string(text) + "`");
  return value;
}

// Checks presence and type before reading, so a missing or non-string entry becomes an error
// naming the pointer instead of a JSON exception.
Result<std::string> text_at(const nlohmann::json& object, const nlohmann::json::json_pointer& pointer) {
  if (!object.contains(pointer) || !object.at(pointer).is_string())
    return fail("configuration lacks text " + pointer.to_string());
  return object.at(pointer).get<std::string>();
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  std::string_view core = text.substr(0, text.find_first_of("-+"));
  // The '-' counts only if it is what ended the core. In "1.2.3+a-b" the core ends at '+', so the
  // later dash belongs to the build metadata, which is dropped.
  if (const auto dash = text.find('-'); dash != std::string_view::npos && dash == core.size())
    version.pre_release = std::string(text.substr(dash + 1, text.find('+') - dash - 1));
  unsigned* parts[] = {&version.major, &version.minor, &version.patch};
  for (int i = 0; i < 3; ++i) {
    const auto dot = core.find('.');
    if ((i < 2) != (dot != std::string_view::npos)) return fail("invalid version `" + std::string(text) + "`");
    *parts[i] = QUILLO_TRY(parse_number(core.substr(0, dot), "version"));
    core = dot == std::string_view::npos ? std::string_view() : core.substr(dot + 1);
  }
  return version;
}

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const {
  if (auto order = std::tie(major, minor, patch) <=> std::tie(other.major, other.minor, other.patch); order != 0)
    return order;
  // With equal numbers, at least one side being a release decides it: true orders above false, so
  // the side with the empty pre-release is greater.
  if (pre_release.empty() || other.pre_release.empty()) return pre_release.empty() <=> other.pre_release.empty();
  std::string_view left = pre_release, right = other.pre_release;
  while (!left.empty() && !right.empty()) {
    const std::string_view a = left.substr(0, left.find('.')), b = right.substr(0, right.find('.'));
    const bool a_numeric = a.find_first_not_of("0123456789") == std::string_view::npos;
    const bool b_numeric = b.find_first_not_of("0123456789") == std::string_view::npos;
    std::strong_ordering order = std::strong_ordering::equal;
    // Identifiers are compared one dot-separated piece at a time. Two numeric ones compare by
    // length, then by digits, so "9" sorts before "10" with no conversion that could overflow. A
    // numeric one sorts before one with other characters.
    if (a_numeric && b_numeric)
      order = std::pair(a.size(), a) <=> std::pair(b.size(), b);  // no leading zeros: longer is larger
    else if (a_numeric != b_numeric)
      order = a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    else
      order = a <=> b;
    if (order != 0) return order;
    // Drops the identifier and its dot; the min covers the last identifier, which has no dot after
    // it.
    left.remove_prefix(std::min(left.size(), a.size() + 1));
    right.remove_prefix(std::min(right.size(), b.size() + 1));
  }
  // All shared identifiers were equal, so the side with some left is greater: "alpha" sorts before
  // "alpha.1".
  return !left.empty() <=> !right.empty();
}

Result<ServerAddress> parse_server_address(std::string_view text) {
  const auto scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return fail("invalid url `" + std::string(text) + "`");
  ServerAddress address;
  address.scheme = std::string(text.substr(0, scheme_end));
  std::string_view rest = text.substr(scheme_end + 3);
  const auto path_start = rest.find('/');
  std::string_view authority = rest.substr(0, path_start);
  address.path = path_start == std::string_view::npos ? "/" : std::string(rest.substr(path_start));
  const auto colon = authority.rfind(':');
  address.host = std::string(authority.substr(0, colon));
  if (address.host.empty()) return fail("invalid url `" + std::string(text) + "`");
  if (colon != std::string_view::npos) {
    const unsigned port = QUILLO_TRY(parse_number(authority.substr(colon + 1), "port"));
    if (port > 65535) return fail("invalid port in `" + std::string(text) + "`");
    address.port = static_cast<uint16_t>(port);
  } else {
    // Without a port, "https" gets 443 and every other scheme gets 80.
    address.port = address.scheme == "https" ? 443 : 80;
  }
  return address;
}

Result<GeneratedAppContext> build_app_context(EmbeddedAssetTable assets) {
  const nlohmann::json conf = nlohmann::json::parse(generated::kAppConfigJson, nullptr, false);
  // Parsing was asked not to throw, so bad JSON shows up as a discarded value and has to be tested
  // here.
  if (conf.is_discarded()) return fail("configuration is not valid JSON");
  using ptr = nlohmann::json::json_pointer;

  GeneratedAppContext context;
  AppConfig& config = context.config;
  config.product_name = QUILLO_TRY(text_at(conf, ptr("/productName")));
  config.version = QUILLO_TRY(text_at(conf, ptr("/version")));
  config.identifier = QUILLO_TRY(text_at(conf, ptr("/identifier")));
  config.dev_url = QUILLO_TRY(parse_server_address(QUILLO_TRY(text_at(conf, ptr("/build/devUrl")))));
  config.frontend_dist = QUILLO_TRY(text_at(conf, ptr("/build/frontendDist")));
  for (const auto& icon : conf.value(ptr("/bundle/icon"), nlohmann::json::array()))
    config.bundle.icons.push_back(icon.get<std::string>());
  config.bundle.linux_package_release = QUILLO_TRY(text_at(conf, ptr("/bundle/linux/deb/release")));
  config.bundle.macos_minimum_system_version = QUILLO_TRY(text_at(conf, ptr("/bundle/macOS/minimumSystemVersion")));
  config.bundle.ios_minimum_system_version = QUILLO_TRY(text_at(conf, ptr("/bundle/iOS/minimumSystemVersion")));
  config.plugins = conf.value("plugins", nlohmann::json::object());
  // Only the presence of the key text is checked; the value is not kept from here. A missing
  // "plugins" object became an empty one above and so fails at this point.
  QUILLO_TRY(text_at(config.plugins, ptr("/updater/pubkey")));

  PackageInfo& package = context.package;
  package.name = config.product_name;
  package.version = QUILLO_TRY(parse_semantic_version(config.version));
  package.authors = QUILLO_TRY(text_at(conf, ptr("/package/authors")));
  package.description = QUILLO_TRY(text_at(conf, ptr("/package/description")));
  package.short_name = QUILLO_TRY(text_at(conf, ptr("/package/shortName")));

  // The copy below has no bounds check of its own, so a generated icon of another size must stop
  // the build.
  static_assert(sizeof(generated::kDefaultWindowIcon) == WindowIcon().size());
  std::copy(std::begin(generated::kDefaultWindowIcon), std::end(generated::kDefaultWindowIcon),
            context.default_window_icon.begin());
  // The table sits on the heap, so its address stays the same when the context is moved out to the
  // caller.
  context.assets = std::make_unique<EmbeddedAssetTable>(std::move(assets));
  return context;
}

// The result goes through a reference because a thread's return value is lost. The slot must
// outlive the thread, and nothing here synchronises access, so read it only after the thread has
// finished.
void build_app_context_entry(Result<GeneratedAppContext>& slot, EmbeddedAssetTable assets) {
  slot = build_app_context(std::move(assets));
}

// Filled on the first call and shared from then on; initialisation of a function-local static is
// thread-safe.
const BuildSettings& build_settings() {
  static const BuildSettings settings{generated::kUpdaterPubkey, generated::kAuthors, generated::kRuntimeConfigPayload};
  return settings;
}

}  // namespace quillo::context
