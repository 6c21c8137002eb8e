// The two update commands through the real executable: registered at start-up,
// settings from the compiled-in configuration.
#include <gtest/gtest.h>

#include "support/shell_process.h"
#include "support/temp_dir.h"

namespace quillo {
namespace {

using nlohmann::json;
using testing::ShellProcess;

using testing::error;

TEST(UpdaterProcess, CommandsAnswerFromTheRunningShell) {
  testing::TempDir home;
  ShellProcess shell(QUILLO_BINARY, home.path());
  ASSERT_FALSE(shell.next_of("ready").is_null()) << shell.stderr_text();
  EXPECT_EQ(error(shell.invoke("desktop_update_check", {{"manifestUrl", "http://127.0.0.1:1/latest.json"}})),
            "更新地址必须是 HTTPS");
  // The check gets as far as the network: its settings came from the configuration.
  EXPECT_TRUE(error(shell.invoke("desktop_update_check", {{"manifestUrl", " https://127.0.0.1:1/latest.json "}}))
                  .starts_with("error sending request for url (https://127.0.0.1:1/latest.json)"));
  EXPECT_EQ(error(shell.invoke("desktop_update_install", {{"onEvent", "__CHANNEL__:1"}})),
            "没有可安装的更新，请重新检查");
  shell.close_input();
  EXPECT_EQ(shell.wait(), 0);
}

}  // namespace
}  // namespace quillo
