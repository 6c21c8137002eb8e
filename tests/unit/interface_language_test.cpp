// The toolkit's own texts follow the interface's language, also where the environment
// names no language at all.
#include <gtest/gtest.h>
#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/interface_language.h"

namespace quillo::platform {
namespace {

// Puts back the locale and LANGUAGE: other tests read the system's English messages.
class RestoreMessages {
 public:
  RestoreMessages() : locale_(std::setlocale(LC_ALL, nullptr)) {
    if (const char* language = std::getenv("LANGUAGE")) language_ = language;
  }
  ~RestoreMessages() {
    if (language_)
      setenv("LANGUAGE", language_->c_str(), 1);
    else
      unsetenv("LANGUAGE");
    std::setlocale(LC_ALL, locale_.c_str());
  }

 private:
  std::string locale_;
  std::optional<std::string> language_;
};

TEST(InterfaceLanguage, ToolkitDialogTextsAreChineseUnderThePlainLocale) {
  if (!std::filesystem::exists("/usr/share/locale/zh_CN/LC_MESSAGES/gtk30.mo"))
    GTEST_SKIP() << "the toolkit's Chinese catalog is not installed";
  RestoreMessages restore;
  unsetenv("LANGUAGE");
  std::setlocale(LC_ALL, "C");                // as the toolkit leaves it without LANG
  bind_textdomain_codeset("gtk30", "UTF-8");  // as the toolkit binds its own texts
  ASSERT_STREQ(dgettext("gtk30", "_Cancel"), "_Cancel");
  use_interface_language_for_messages();
  EXPECT_STREQ(std::getenv("LANGUAGE"), "zh_CN:zh");
  EXPECT_STREQ(dgettext("gtk30", "_Cancel"), "取消(_C)");
  EXPECT_STREQ(dgettext("gtk30", "_Open"), "打开(_O)");
}

}  // namespace
}  // namespace quillo::platform
