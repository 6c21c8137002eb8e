/*
 * Turns a JSON value into an account record, accepting either an object with named members or an
 * array in fixed order. The entry function picks the decoder by the value's type, and both
 * decoders use the same two helpers for required and optional texts. The first problem met ends
 * the decoding with a message that names it.
 */
#include "storage/remembered_account_input.h"

#include "common/json_description.h"

namespace quillo::storage {
namespace {

constexpr const char* kRecord = "struct RememberedAccountInput";
constexpr const char* kRecordLength = "struct RememberedAccountInput with 5 elements";

Result<std::string> required_text(const nlohmann::json& value) {
  if (!value.is_string()) return fail(invalid_type_text(value, "a string"));
  return value.get<std::string>();
}

Result<std::optional<std::string>> optional_text(const nlohmann::json& value) {
  // An explicit null counts the same as a missing member; any other non-text is an error.
  if (value.is_null()) return std::optional<std::string>();
  if (!value.is_string()) return fail(invalid_type_text(value, "a string"));
  return std::optional<std::string>(value.get<std::string>());
}

}  // namespace

Result<RememberedAccountInput> remembered_account_input_from_json(const nlohmann::json& value) {
  if (value.is_object()) return remembered_account_input_from_json_object(value);
  if (value.is_array()) return remembered_account_input_from_json_array(value);
  return fail(invalid_type_text(value, kRecord));
}

Result<RememberedAccountInput> remembered_account_input_from_json_object(const nlohmann::json& object) {
  RememberedAccountInput input;
  // The flags tell a missing member from an empty text, which is accepted here.
  bool has_account = false, has_password = false;
  // Members in ascending byte order of their keys, as the object keeps them.
  for (const auto& [key, value] : object.items()) {
    // Keys not named in this chain are skipped without an error.
    if (key == "account") {
      input.account = QUILLO_TRY(required_text(value));
      has_account = true;
    } else if (key == "password") {
      input.password = QUILLO_TRY(required_text(value));
      has_password = true;
    } else if (key == "uid") {
      input.uid = QUILLO_TRY(optional_text(value));
    } else if (key == "avatar") {
      input.avatar = QUILLO_TRY(optional_text(value));
    } else if (key == "name") {
      input.name = QUILLO_TRY(optional_text(value));
    }
  }
  // Checked after the loop, so a wrong type is reported first: {"avatar": 1} complains about the
  // number, not about the missing account.
  if (!has_account) return fail("missing field `account`");
  if (!has_password) return fail("missing field `password`");
  return input;
}

Result<RememberedAccountInput> remembered_account_input_from_json_array(const nlohmann::json& array) {
  const std::size_t length = array.size();
  const auto too_short = [](std::size_t taken) {
    return fail("invalid length " + std::to_string(taken) + ", expected " + kRecordLength);
  };
  RememberedAccountInput input;
  if (length < 1) return too_short(0);
  input.account = QUILLO_TRY(required_text(array[0]));
  if (length < 2) return too_short(1);
  input.password = QUILLO_TRY(required_text(array[1]));
  std::optional<std::string>* optional_members[] = {&input.uid, &input.avatar, &input.name};
  for (std::size_t i = 0; i < 3; ++i) {
    // Element i + 2 needs a length of at least i + 3. With three elements uid is taken, then i = 1
    // finds 3 < 4 and reports length 3.
    if (length < i + 3) return too_short(i + 2);
    *optional_members[i] = QUILLO_TRY(optional_text(array[i + 2]));
  }
  // Surplus elements are reported only once the first five have been decoded, so a wrong type
  // among those comes first.
  if (length > 5) return fail("invalid length " + std::to_string(length) + ", expected fewer elements in array");
  return input;
}

}  // namespace quillo::storage
