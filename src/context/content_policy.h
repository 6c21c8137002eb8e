#pragma once
// The page's content policy follows the runtime configuration the build carries.
// frontend/index.html holds the release policy, which admits no loopback source;
// only a configuration whose lines run on loopback (local runs and tests against
// the stand-in) widens it, so a peer's address cannot make a release client fetch
// from a service on this machine.
#include <string>
#include <string_view>

#include "common/result.h"

namespace quillo::context {

enum class LoopbackSources { Refused, Admitted };

// The scrambled runtime configuration back to its JSON text (the page's codec,
// frontend/app/runtimeSecret.js).
Result<std::string> decode_runtime_payload(std::string_view payload);

// Admitted when one of the configuration's lines (baseUrls, imSocketUrl) has a
// loopback host; Refused for anything else, including text that is no configuration.
LoopbackSources loopback_sources_for(std::string_view runtime_config_json);

// The compiled-in runtime configuration's choice.
LoopbackSources build_loopback_sources();

// `policy` with the loopback sources added to img-src, media-src, frame-src (the
// mini programs' pages) and connect-src.
std::string admit_loopback(std::string_view policy);

// The page with its policy meta widened when admitted; unchanged when refused or
// when the page carries no policy meta.
std::string apply_content_policy(std::string html, LoopbackSources loopback);

}  // namespace quillo::context
