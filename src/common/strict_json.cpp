#include "common/strict_json.h"

namespace quillo {
namespace {

using Json = nlohmann::json;

// Builds the value from the parser's events as the plain parse does, and notes a
// member name that its object already holds. Past kMaxJsonDepth nothing more is
// built, but the text is still read to its end, so a syntax error there is the
// one reported.
class StrictReader final : public nlohmann::json_sax<Json> {
 public:
  explicit StrictReader(StrictJson& result) : result_(result) {}

  bool too_deep() const { return too_deep_; }
  const std::string& error() const { return error_; }

  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool value) override { return put(Json(value)); }
  bool number_integer(number_integer_t value) override { return put(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return put(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return put(Json(value)); }
  bool string(string_t& value) override { return put(Json(value)); }
  bool binary(binary_t& value) override { return put(Json(value)); }

  bool start_object(std::size_t) override { return open(Json::value_t::object); }
  bool start_array(std::size_t) override { return open(Json::value_t::array); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    if (skipped_ > 0) return true;
    Frame& frame = frames_.back();
    frame.key = name;
    Json::object_t& members = frame.container->get_ref<Json::object_t&>();
    auto [member, added] = members.try_emplace(name);
    if (!added) {
      std::vector<std::string> path;
      for (const Frame& f : frames_)
        if (f.container->is_object()) path.push_back(f.key);
      result_.duplicates.push_back(std::move(path));  // its last value is kept, as by the plain parse
    }
    member_ = &member->second;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    error_ = error.what();  // also a number overflow (1e400)
    return false;
  }

 private:
  struct Frame {
    Json* container;
    std::string key;  // of the member being read, in an object
  };

  // Where the next value goes: the root, the end of an array, or the member named last.
  Json* place(Json value) {
    if (frames_.empty()) {
      result_.value = std::move(value);
      return &result_.value;
    }
    Json& container = *frames_.back().container;
    if (container.is_array()) {
      auto& elements = container.get_ref<Json::array_t&>();
      elements.push_back(std::move(value));
      return &elements.back();
    }
    *member_ = std::move(value);
    return member_;
  }

  bool put(Json value) {
    if (skipped_ == 0) place(std::move(value));
    return true;
  }

  bool open(Json::value_t type) {
    // Copying or printing a value recurses once per level: deep nesting from a page
    // would run the stack out, so it is refused.
    if (skipped_ > 0 || frames_.size() >= kMaxJsonDepth) {
      too_deep_ = true;
      ++skipped_;
      return true;
    }
    frames_.push_back({place(Json(type)), {}});
    return true;
  }

  bool close() {
    if (skipped_ > 0)
      --skipped_;
    else
      frames_.pop_back();
    return true;
  }

  StrictJson& result_;
  std::vector<Frame> frames_;
  Json* member_ = nullptr;
  std::size_t skipped_ = 0;  // open containers past the depth limit
  bool too_deep_ = false;
  std::string error_;
};

}  // namespace

Result<StrictJson> parse_json_strict(std::string_view text) {
  StrictJson result;
  StrictReader reader(result);
  try {
    if (!Json::sax_parse(text.begin(), text.end(), &reader)) return fail(reader.error());
  } catch (const nlohmann::json::exception& error) {
    return fail(error.what());
  }
  if (reader.too_deep()) return fail("nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  return result;
}

}  // namespace quillo
