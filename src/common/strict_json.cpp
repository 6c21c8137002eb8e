#include "common/strict_json.h"

#include <set>

namespace quillo {

Result<StrictJson> parse_json_strict(std::string_view text) {
  using Event = nlohmann::json::parse_event_t;
  struct Frame {
    bool object;
    std::set<std::string> keys;
    std::string current;
  };
  std::vector<Frame> frames;
  StrictJson result;
  bool too_deep = false;
  auto callback = [&](int, Event event, nlohmann::json& parsed) {
    switch (event) {
      case Event::object_start:
      case Event::array_start:
        // Copying or printing a value recurses once per level: deep nesting from a
        // page would run the stack out, so it is refused here.
        if (frames.size() >= kMaxJsonDepth) {
          too_deep = true;
          return false;
        }
        frames.push_back({event == Event::object_start, {}, {}});
        break;
      case Event::object_end:
      case Event::array_end:
        if (!frames.empty()) frames.pop_back();
        break;
      case Event::key: {
        Frame& frame = frames.back();
        frame.current = parsed.get<std::string>();
        if (!frame.keys.insert(frame.current).second) {
          std::vector<std::string> path;
          for (const Frame& f : frames)
            if (f.object) path.push_back(f.current);
          result.duplicates.push_back(std::move(path));
        }
        break;
      }
      case Event::value:
        break;
    }
    return true;
  };
  try {
    result.value = nlohmann::json::parse(text.begin(), text.end(), callback);
    if (too_deep) return fail("nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  } catch (const nlohmann::json::exception& error) {  // also number overflow (1e400)
    return fail(error.what());
  }
  return result;
}

}  // namespace quillo
