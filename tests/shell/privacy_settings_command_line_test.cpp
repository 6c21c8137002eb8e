// The Windows command line that starts the settings interpreter and the installer:
// what the program splits back out of it must be exactly what was passed.
#include <gtest/gtest.h>

#include "platform/os/command_line.h"

namespace quillo::shell {
namespace {

// How a Windows program splits its command line (CommandLineToArgvW's rules).
std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  // The program: up to the closing quote, or to the first blank; no escapes.
  std::string program;
  if (i < line.size() && line[i] == '"') {
    for (++i; i < line.size() && line[i] != '"'; ++i) program += line[i];
    if (i < line.size()) ++i;
  } else {
    for (; i < line.size() && line[i] != ' ' && line[i] != '\t'; ++i) program += line[i];
  }
  words.push_back(program);
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string word;
    bool quoted = false;
    while (i < line.size()) {
      const char c = line[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      if (c == '\\') {
        std::size_t n = 0;
        while (i < line.size() && line[i] == '\\') ++n, ++i;
        if (i < line.size() && line[i] == '"') {
          // Backslashes before a quote pair up; an odd one escapes the quote, an
          // even run leaves it to toggle quoting on the next turn.
          word.append(n / 2, '\\');
          if (n % 2 == 1) word += '"', ++i;
        } else {
          word.append(n, '\\');
        }
        continue;
      }
      if (c == '"')
        quoted = !quoted;
      else
        word += c;
      ++i;
    }
    words.push_back(word);
  }
  return words;
}

TEST(PrivacySettingsCommandLine, ArgumentsSurviveTheRoundTrip) {
  const std::string program = "C:\\Users\\Li Wei\\AppData\\Local\\Temp\\quillo_1.4.4_x64-setup.exe";
  const std::vector<std::string> arguments = {"/S",
                                              "/P",
                                              "",
                                              "two words",
                                              "tab\there",
                                              "new\nline",
                                              "say \"hi\"",
                                              "\"",
                                              "\\",
                                              "trail\\",
                                              "C:\\dir\\",
                                              "C:\\my dir\\",
                                              "a\\\\\"b",
                                              "\\\\server\\share",
                                              "ms-settings:privacy-webcam",
                                              "/D=C:\\Program Files\\Quillo",
                                              "\xe5\xa5\x8e\xe6\xb4\x9b"};
  const auto line = platform::windows_command_line(program, arguments);
  ASSERT_TRUE(line) << line.error();
  std::vector<std::string> expected = {program};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(split_command_line(*line), expected) << *line;
}

TEST(PrivacySettingsCommandLine, QuotesOnlyWhatNeedsIt) {
  const std::vector<std::string> arguments = {"/C", "start", "", "a b", "C:\\x\\", "C:\\x y\\", "q\"q"};
  EXPECT_EQ(platform::windows_command_line("C:\\Windows\\system32\\cmd.exe", arguments),
            R"("C:\Windows\system32\cmd.exe" /C start "" "a b" C:\x\ "C:\x y\\" "q\"q")");
  EXPECT_EQ(platform::windows_command_line("C:\\a b\\setup.exe", {}), R"("C:\a b\setup.exe")");
}

TEST(PrivacySettingsCommandLine, RefusesWhatNoCommandLineCarries) {
  EXPECT_FALSE(platform::windows_command_line("C:\\a\"b.exe", {}));
  const std::vector<std::string> with_nul = {std::string("a\0b", 3)};
  EXPECT_FALSE(platform::windows_command_line("C:\\setup.exe", with_nul));
  EXPECT_FALSE(platform::windows_command_line(std::string_view("C:\\set\0up.exe", 14), {}));
}

}  // namespace
}  // namespace quillo::shell
