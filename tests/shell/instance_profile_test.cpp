// Instance slots: the lowest free of 20 lock files wins; locks are per open file,
// so a second claim in this process behaves like another running copy.
#include "shell/instance_profile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/test_app.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <latch>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/app.h"
#include "platform/headless/headless_backend.h"
#include "platform/os/file_lock.h"
#include "support/temp_dir.h"

namespace quillo::shell {
namespace {

using quillo::testing::ScopedEnv;

namespace fs = std::filesystem;
using quillo::testing::TempDir;

// The 20 slots are "default" and "instance-2" up to "instance-20"; there is no "instance-1".
constexpr const char* kAllSlotsBusy = "已达到最多 20 个桌面端多开实例，请关闭不需要的窗口后重试";
using testing::kAppIdentifier;

// Another copy holding slot `id`.
platform::LockFile hold_slot(const fs::path& data_dir, const std::string& id) {
  // Uses the same folder and file names as the allocation, without which the lock would block
  // nothing.
  fs::create_directories(data_dir / "instances");
  auto file = platform::LockFile::open(data_dir / "instances" / (id + ".lock"));
  EXPECT_TRUE(file) << file.error();
  // The slot stays taken for as long as the returned LockFile lives, so callers must keep it in a
  // variable. The checks are EXPECT because ASSERT can't be used in a function that returns a
  // value.
  EXPECT_TRUE(file->try_lock_exclusive()) << id;
  return std::move(*file);
}

// A failed allocation turns into its error text, so a comparison with an expected id fails with
// the reason shown instead of reading a missing profile.
std::string id_of(const Result<AppInstanceProfile>& profile) {
  return profile ? profile->info.id : "error: " + profile.error();
}

TEST(InstanceProfile, FirstCopyIsDefaultWithoutProfileFolders) {
  TempDir dir;
  const fs::path data = dir.path() / "app-data";  // created by the allocation
  auto profile = allocate_instance_profile(data);
  ASSERT_TRUE(profile) << profile.error();
  EXPECT_EQ(profile->info.id, "default");
  EXPECT_TRUE(profile->info.is_default());
  // The first copy has no folders of its own; both paths stay unset, which is how it differs from
  // later copies.
  EXPECT_FALSE(profile->info.profile_dir);
  EXPECT_FALSE(profile->info.webview_data_dir);
  EXPECT_TRUE(profile->lock_file);
  EXPECT_TRUE(fs::is_regular_file(data / "instances" / "default.lock"));
  // Nothing is written into the lock file: the lock on it marks the slot as taken, not its content
  // or its existence.
  EXPECT_EQ(fs::file_size(data / "instances" / "default.lock"), 0u);
  EXPECT_FALSE(fs::exists(data / "profiles"));
  // The search stops at the first free slot, so no file for the next one appears.
  EXPECT_FALSE(fs::exists(data / "instances" / "instance-2.lock"));
}

TEST(InstanceProfile, SecondCopyGetsItsOwnProfileFolders) {
  TempDir dir;
  // `first` must stay alive while the second claim runs, or the default slot would be free again.
  auto first = allocate_instance_profile(dir.path());
  auto second = allocate_instance_profile(dir.path());
  ASSERT_EQ(id_of(first), "default");
  ASSERT_EQ(id_of(second), "instance-2");
  EXPECT_FALSE(second->info.is_default());
  EXPECT_EQ(second->info.profile_dir, dir.path() / "profiles" / "instance-2");
  EXPECT_EQ(second->info.webview_data_dir, dir.path() / "profiles" / "instance-2" / "webview");
  // The allocation creates the folders too, so the paths it returns exist when it succeeds.
  EXPECT_TRUE(fs::is_directory(dir.path() / "profiles" / "instance-2" / "webview"));
  EXPECT_EQ(get_app_instance_profile(second->info), (nlohmann::json{{"id", "instance-2"}, {"isDefault", false}}));
}

TEST(InstanceProfile, LowestFreeSlotWins) {
  TempDir dir;
  // Kept in an optional so that the lock can be dropped in the middle of the test.
  std::optional<platform::LockFile> one = hold_slot(dir.path(), "default");
  auto three = hold_slot(dir.path(), "instance-3");
  // With "default" and "instance-3" held, the first claim takes 2; the second finds 2 and 3 busy
  // and takes 4.
  auto a = allocate_instance_profile(dir.path());
  auto b = allocate_instance_profile(dir.path());
  EXPECT_EQ(id_of(a), "instance-2");
  EXPECT_EQ(id_of(b), "instance-4");
  // The default slot freed while higher slots still run is taken again.
  one.reset();
  auto c = allocate_instance_profile(dir.path());
  EXPECT_EQ(id_of(c), "default");
}

TEST(InstanceProfile, AllSlotsBusy) {
  TempDir dir;
  std::vector<platform::LockFile> others;
  others.push_back(hold_slot(dir.path(), "default"));
  // "default" plus the numbers 2 to 20 makes 20 held slots.
  for (int slot = 2; slot <= 20; ++slot) others.push_back(hold_slot(dir.path(), "instance-" + std::to_string(slot)));
  auto profile = allocate_instance_profile(dir.path());
  ASSERT_FALSE(profile);
  EXPECT_EQ(profile.error(), kAllSlotsBusy);
  EXPECT_FALSE(fs::exists(dir.path() / "instances" / "instance-21.lock"));
  // Profile folders belong to a claimed slot, so a copy that gets none must not leave any behind.
  EXPECT_FALSE(fs::exists(dir.path() / "profiles"));
}

TEST(InstanceProfile, FileOpenedWithoutLockDoesNotBlockAndIsNotTruncated) {
  TempDir dir;
  fs::create_directories(dir.path() / "instances");
  const fs::path lock = dir.path() / "instances" / "default.lock";
  // The temporary stream closes at the end of the statement, leaving an unlocked file of four
  // bytes.
  std::ofstream(lock) << "kept";
  auto opened_elsewhere = platform::LockFile::open(lock);  // open, never locked
  ASSERT_TRUE(opened_elsewhere);
  auto profile = allocate_instance_profile(dir.path());
  EXPECT_EQ(id_of(profile), "default");
  // Still four bytes: claiming a slot opens an existing lock file without emptying it.
  EXPECT_EQ(fs::file_size(lock), 4u);
}

TEST(InstanceProfile, SimultaneousClaimsGetDistinctSlots) {
  TempDir dir;
  constexpr int kCopies = 8;
  std::vector<Result<AppInstanceProfile>> profiles;
  // Fills the vector with placeholders in advance, so the threads assign to existing elements and
  // never change its size.
  for (int i = 0; i < kCopies; ++i) profiles.emplace_back(fail("not run"));
  std::latch start(kCopies);
  std::vector<std::thread> threads;
  for (int i = 0; i < kCopies; ++i)
    threads.emplace_back([&, i] {
      // Each thread waits here until all eight have arrived, so that the claims really overlap.
      start.arrive_and_wait();
      // Every thread writes to its own element, so no mutex is needed; the joins come before the
      // results are read.
      profiles[i] = allocate_instance_profile(dir.path());
    });
  for (auto& thread : threads) thread.join();
  std::vector<std::string> ids;
  for (const auto& profile : profiles) ids.push_back(id_of(profile));
  // Which thread gets which slot is open, so the ids are sorted before the comparison. The sort is
  // by text, which would put "instance-10" before "instance-2"; with eight copies the order still
  // matches the numbers.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"default", "instance-2", "instance-3", "instance-4", "instance-5",
                                           "instance-6", "instance-7", "instance-8"}));
}

TEST(InstanceProfile, FailuresStopTheAllocation) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& root)> prepare;
    const char* data_below_root;
    std::string prefix;
    std::string os_text;      // empty: any non-empty text
    const char* never_tried;  // a lock file below the data folder that must not appear
  };
  // One case for each step that can fail: the data folder, the folder for the locks, the lock
  // file. A lock file that can't be opened ends the search, unlike a busy one, which moves it to
  // the next slot.
  const Case cases[] = {
      {"data folder below a file", [](const fs::path& root) { std::ofstream(root / "plain"); }, "plain/app",
       "create app data dir failed: ", "", nullptr},
      {"instances is a file", [](const fs::path& root) { std::ofstream(root / "instances"); }, "",
       "create instance lock dir failed: ", "", nullptr},
      {"lock file is a folder",
       [](const fs::path& root) { fs::create_directories(root / "instances" / "default.lock"); }, "",
       "open instance lock failed: ", std::system_category().message(EISDIR), "instances/instance-2.lock"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    c.prepare(dir.path());
    // An empty second part leaves the path at the temporary folder itself, which exists, so those
    // cases get past the first step.
    const fs::path data = dir.path() / c.data_below_root;
    auto profile = allocate_instance_profile(data);
    ASSERT_FALSE(profile) << c.name;
    const std::string& error = profile.error();
    ASSERT_TRUE(error.starts_with(c.prefix)) << c.name << ": " << error;
    // What follows the prefix is the system's text; it is compared exactly where the case names
    // one and must otherwise just not be empty.
    const std::string os_text = error.substr(c.prefix.size());
    if (c.os_text.empty()) {
      EXPECT_FALSE(os_text.empty()) << c.name;
    } else {
      EXPECT_EQ(os_text, c.os_text) << c.name;
    }
    if (c.never_tried) {
      EXPECT_FALSE(fs::exists(data / c.never_tried)) << c.name;
    }
  }
}

TEST(InstanceProfile, ProfileFolderFailureReleasesTheSlot) {
  TempDir dir;
  auto first = allocate_instance_profile(dir.path());
  // The default slot needs no profile folder, so it has to be taken first for the next claim to
  // reach that step.
  ASSERT_EQ(id_of(first), "default");
  std::ofstream(dir.path() / "profiles");  // a file where the folder belongs
  auto failed = allocate_instance_profile(dir.path());
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("create instance profile dir failed: ")) << failed.error();
  EXPECT_GT(failed.error().size(), std::string("create instance profile dir failed: ").size());

  fs::remove(dir.path() / "profiles");
  // Getting "instance-2" again proves that the failed claim gave its lock back; otherwise this one
  // would move on to "instance-3".
  auto retried = allocate_instance_profile(dir.path());
  EXPECT_EQ(id_of(retried), "instance-2");
}

TEST(InstanceProfile, SpawnedChildDoesNotInheritTheSlot) {
  TempDir dir;
  auto held = allocate_instance_profile(dir.path());
  ASSERT_EQ(id_of(held), "default");

  // The pipe closes on exec: end-of-file means the child runs the new program and
  // anything it inherited only up to exec is gone; a number is exec's errno.
  int exec_report[2];
  // O_CLOEXEC closes both ends in the child once exec succeeds, which is the signal the parent
  // waits for.
  ASSERT_EQ(pipe2(exec_report, O_CLOEXEC), 0);
  // Writable arrays, because execve() takes pointers to non-const characters. They are set up
  // before the fork, leaving the child little to do before exec.
  char program[] = "/bin/sleep";
  char seconds[] = "30";
  char* const argv[] = {program, seconds, nullptr};
  const pid_t child = fork();
  ASSERT_GE(child, 0) << std::strerror(errno);
  if (child == 0) {
    ::close(exec_report[0]);
    // Returns only on failure, so the lines after it run just in that case.
    execve(program, argv, environ);
    // Saved at once, since the write that follows may change errno.
    const int error = errno;
    [[maybe_unused]] auto ignored = ::write(exec_report[1], &error, sizeof error);
    // Leaves without running exit handlers or flushing buffers copied from the test process.
    _exit(127);
  }
  ::close(exec_report[1]);
  // The parent has closed its own write end first; while that was open, the read below could never
  // reach end-of-file.
  int exec_error = 0;
  // Blocks until the child has started the program, which gives 0 bytes, or has sent the error
  // number.
  const ssize_t got = ::read(exec_report[0], &exec_error, sizeof exec_error);
  ::close(exec_report[0]);
  ASSERT_EQ(got, 0) << "exec failed: " << std::strerror(exec_error);

  // The claimed profile is a temporary, so "instance-2" is free again at the end of this
  // statement.
  EXPECT_EQ(id_of(allocate_instance_profile(dir.path())), "instance-2");  // still ours
  // Drops this process's hold on the slot. Had the child kept a copy of the descriptor, the lock
  // would live on with it and the next claim couldn't get "default".
  held->lock_file.reset();
  // With WNOHANG, 0 means the child hasn't ended, so the slot can't have become free through its
  // exit.
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the child should still run";
  EXPECT_EQ(id_of(allocate_instance_profile(dir.path())), "default");

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(InstanceProfile, AllocatesBelowTheAppDataFolder) {
  TempDir dir;
  // The overload that takes the app finds the data folder itself: this variable's folder, then the
  // app identifier. Everything below it is laid out as in the tests that pass a folder directly.
  ScopedEnv data_home("XDG_DATA_HOME", dir.path().c_str());
  auto app = testing::make_bare_app();
  auto first = allocate_instance_profile(*app);
  ASSERT_EQ(id_of(first), "default");
  EXPECT_TRUE(fs::is_regular_file(dir.path() / kAppIdentifier / "instances" / "default.lock"));
  auto second = allocate_instance_profile(*app);
  ASSERT_EQ(id_of(second), "instance-2");
  EXPECT_EQ(second->info.webview_data_dir, dir.path() / kAppIdentifier / "profiles" / "instance-2" / "webview");
}

TEST(InstanceProfile, UnresolvableAppDataFolder) {
  ScopedEnv home("HOME", nullptr);
  ScopedEnv data_home("XDG_DATA_HOME", nullptr);
  auto profile = allocate_instance_profile(*testing::make_bare_app());
  ASSERT_FALSE(profile);
  // Two layers of text: the allocation puts its own prefix in front of the folder lookup's error.
  EXPECT_EQ(profile.error(), "resolve app data dir failed: cannot resolve XDG_DATA_HOME: HOME is not set");
}

TEST(InstanceProfile, RegisteredProfileIsWhatTheCommandAnswers) {
  TempDir dir;
  // Takes the default slot on purpose: an app without a registered profile answers "default" as
  // well, so the test needs another id to tell the two apart.
  auto other_copy = hold_slot(dir.path(), "default");
  auto profile = allocate_instance_profile(dir.path());
  ASSERT_EQ(id_of(profile), "instance-2");
  auto app = testing::make_bare_app();
  // The profile, lock included, moves into the object the app manages, so `profile` isn't used
  // again after this line.
  app->manage(std::make_shared<AppInstanceProfile>(std::move(*profile)));

  const auto current = current_instance_profile(*app);
  ASSERT_TRUE(current);
  EXPECT_EQ(current->id, "instance-2");
  EXPECT_EQ(current->profile_dir, dir.path() / "profiles" / "instance-2");
  EXPECT_EQ(current->webview_data_dir, dir.path() / "profiles" / "instance-2" / "webview");
  EXPECT_EQ(get_app_instance_profile(*app), (nlohmann::json{{"id", "instance-2"}, {"isDefault", false}}));
}

TEST(InstanceProfile, CommandAnswers) {
  struct Case {
    std::optional<InstanceProfileInfo> profile;
    nlohmann::json expected;
  };
  // A missing profile and the default one give the same answer. The last case has paths set, and
  // they must not show up in the JSON.
  const Case cases[] = {
      {std::nullopt, {{"id", "default"}, {"isDefault", true}}},
      {InstanceProfileInfo{"default", std::nullopt, std::nullopt}, {{"id", "default"}, {"isDefault", true}}},
      {InstanceProfileInfo{"instance-20", "p", "p/webview"}, {{"id", "instance-20"}, {"isDefault", false}}},
  };
  for (const auto& c : cases) EXPECT_EQ(get_app_instance_profile(c.profile), c.expected) << c.expected;
}

TEST(InstanceProfile, AppWithoutProfileAnswersDefault) {
  auto app = testing::make_bare_app();
  // Nothing was registered with manage(), so the lookup is empty and the command falls back to the
  // default answer.
  EXPECT_FALSE(current_instance_profile(*app));
  EXPECT_EQ(get_app_instance_profile(*app), (nlohmann::json{{"id", "default"}, {"isDefault", true}}));
}

}  // namespace
}  // namespace quillo::shell
