#pragma once
// What every built-in plugin is made of: a table of commands by exact name, and
// argument decoding with the dispatcher's failure texts.
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/json_description.h"
#include "platform/core/app.h"
#include "platform/core/command_args.h"

namespace quillo::platform::plugins {

// A command that answers at once with its result.
using Body = std::function<Result<nlohmann::json>(App&, const InvokeRequest&)>;
// A command that answers later (a dialog, a notification) through its responder.
using AsyncBody = std::function<void(App&, const InvokeRequest&, Responder)>;

struct CommandTable {
  std::map<std::string, Body, std::less<>> sync;
  std::map<std::string, AsyncBody, std::less<>> async;
  // Names the permission tables allow but this build has no body for: they answer
  // "Command {cmd} is not available in this build" rather than run or vanish.
  std::vector<std::string> unavailable;
};

class TablePlugin final : public Plugin {
 public:
  TablePlugin(std::string name, CommandTable commands) : name_(std::move(name)), commands_(std::move(commands)) {}
  std::string_view name() const override { return name_; }
  void invoke(App& app, const InvokeRequest& request, std::string_view command, Responder responder) override;

 private:
  std::string name_;
  CommandTable commands_;
};

// "Command {cmd} is not available in this build".
std::string unavailable_text(std::string_view cmd);

// Reads the members of an options object that arrived under one argument key;
// failures name that key and the member.
class OptionReader {
 public:
  OptionReader(const CommandArgs& args, const char* key, const nlohmann::json& options)
      : args_(args), key_(key), options_(options) {}
  Result<std::optional<std::string>> text(const char* member) const;
  Result<std::optional<bool>> boolean(const char* member) const;
  // A finite number.
  Result<std::optional<double>> number(const char* member) const;
  const nlohmann::json* raw(const char* member) const;
  std::string failure(const char* member, const std::string& reason) const;

 private:
  const CommandArgs& args_;
  const char* key_;
  const nlohmann::json& options_;
};

}  // namespace quillo::platform::plugins
