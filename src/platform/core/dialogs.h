#pragma once
// Message boxes and file pickers for the page, shown by the backend.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/window.h"

namespace quillo::platform {

struct MessageDialog {
  enum class Kind { Info, Warning, Error };
  enum class Buttons { Ok, OkCancel, YesNo };
  std::string title;
  std::string message;
  Kind kind = Kind::Info;
  Buttons buttons = Buttons::Ok;
  std::optional<std::string> ok_label;
  std::optional<std::string> cancel_label;
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct FileDialog {
  enum class Mode { Open, Save };
  Mode mode = Mode::Open;
  std::string title;
  std::optional<std::filesystem::path> default_path;
  bool directory = false;
  bool multiple = false;
  std::vector<FileFilter> filters;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // `done` runs once, on the main thread: true for OK or Yes, false otherwise.
  virtual void show_message(Window* parent, const MessageDialog& dialog, std::function<void(bool)> done) = 0;
  // `done` runs once, on the main thread, with the chosen paths; none when cancelled.
  virtual void show_file(Window* parent, const FileDialog& dialog,
                         std::function<void(std::vector<std::filesystem::path>)> done) = 0;
};

}  // namespace quillo::platform
