// The followed names of a folder against what a listing shows, through the changes
// another writer makes between two look-ups.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cache_fixture.h"
#include "emoji_cache/folder_names.h"

namespace quillo::emoji_cache {
namespace {

using testing::names_in;
using testing::write_file;

// The expected value comes from a fresh listing in sorted order, so the followed names must be
// sorted too.
std::vector<std::string> listed_with_prefix(const fs::path& dir, std::string_view prefix) {
  std::vector<std::string> names;
  for (std::string& name : names_in(dir))
    if (name.starts_with(prefix)) names.push_back(std::move(name));
  return names;
}

// Follows `dir`, or skips the test where this system cannot (another file system).
std::vector<std::string> followed(const fs::path& dir, std::string_view prefix) {
  auto names = followed_names_with_prefix(dir, prefix);
  // The placeholder equals no name the tests write, so a folder that stops being followed shows up
  // as a failed comparison with readable text.
  return names ? *names : std::vector<std::string>{"(not followed)"};
}

class FollowedNames : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir);
    fs::create_directories(elsewhere);
    // This is also the first look-up of the folder, so the changes a test makes later come on top
    // of names already being followed.
    if (!followed_names_with_prefix(dir, "")) GTEST_SKIP() << "this system does not follow " << dir;
  }

  quillo::testing::TempDir temp;
  // Both paths are built from temp, which must stay declared before them.
  const fs::path dir = temp.path() / "pack";
  const fs::path elsewhere = temp.path() / "other";
};

TEST_F(FollowedNames, MatchAListingAfterEveryChange) {
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  // The steps build on each other and must keep their order: "moved out" needs the smile.gif that
  // "renamed inside" made. Changes within one step happen without a look-up between them, so a
  // file written and removed must leave no trace.
  const Step steps[] = {
      {"asset written", [&] { write_file(dir / "smile.png"); }},
      {"preview and another key's file",
       [&] { write_file(dir / "smile.preview.png"), write_file(dir / "smiles.png"); }},
      {"a file of another prefix", [&] { write_file(dir / "frown.png"); }},
      {"a subfolder", [&] { fs::create_directory(dir / "smile.d"); }},
      {"renamed inside", [&] { fs::rename(dir / "smile.png", dir / "smile.gif"); }},
      {"moved in", [&] { write_file(elsewhere / "x"), fs::rename(elsewhere / "x", dir / "smile.webp"); }},
      {"moved out", [&] { fs::rename(dir / "smile.gif", elsewhere / "smile.gif"); }},
      {"replaced by a rename", [&] { write_file(dir / ".tmp"), fs::rename(dir / ".tmp", dir / "smile.webp"); }},
      {"removed", [&] { fs::remove(dir / "smile.preview.png"), fs::remove(dir / "smile.d"); }},
      {"removed and written again", [&] { fs::remove(dir / "smiles.png"), write_file(dir / "smiles.png"); }},
      {"written and removed", [&] { write_file(dir / "smile.jpg"), fs::remove(dir / "smile.jpg"); }},
  };
  for (const Step& step : steps) {
    step.change();
    // The prefix is plain text, not an asset key, so "smile" also finds smiles.png. The empty
    // prefix asks for every name.
    for (std::string_view prefix : {"smile", "frown", ""})
      EXPECT_EQ(followed(dir, prefix), listed_with_prefix(dir, prefix)) << step.what << ", prefix " << prefix;
  }
}

TEST_F(FollowedNames, AFolderMadeAnewAtTheSamePathIsReadAnew) {
  write_file(dir / "smile.png");
  ASSERT_EQ(followed(dir, "smile"), (std::vector<std::string>{"smile.png"}));

  // The folder is deleted and made again between two look-ups, so names remembered by path alone
  // would still show smile.png.
  fs::remove_all(dir);
  write_file(dir / "smile.gif");
  EXPECT_EQ(followed(dir, "smile"), (std::vector<std::string>{"smile.gif"}));

  // Moved away: the folder keeps its names under its new path, and the new one at
  // the old path has its own.
  fs::rename(dir, elsewhere / "moved");
  write_file(dir / "smile.webp");
  EXPECT_EQ(followed(elsewhere / "moved", "smile"), (std::vector<std::string>{"smile.gif"}));
  EXPECT_EQ(followed(dir, "smile"), (std::vector<std::string>{"smile.webp"}));
}

TEST_F(FollowedNames, NoticesLostInAFullQueueMeanAFreshListing) {
  // This default stays in place when the system's setting cannot be opened.
  std::size_t queued = 16384;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
  // The loop below grows with the queue, so a very large queue would make the test too slow.
  if (queued > 200'000) GTEST_SKIP() << "the notice queue holds " << queued;
  ASSERT_EQ(followed(dir, "smile"), std::vector<std::string>{});
  // More notices than the queue holds, with no look-up in between.
  for (std::size_t i = 0; i < queued / 2 + 100; ++i) {
    // Each round causes at least two notices, one for creating and one for removing. With a queue
    // of 16384 that is 8292 rounds and at least 16584 notices.
    write_file(dir / "churn");
    fs::remove(dir / "churn");
  }
  // This file is written once the queue has overflowed, so its notice can be lost and only a new
  // listing is sure to show it.
  write_file(dir / "smile.png");
  EXPECT_EQ(followed(dir, "smile"), (std::vector<std::string>{"smile.png"}));
  EXPECT_EQ(followed(dir, ""), listed_with_prefix(dir, ""));
}

}  // namespace
}  // namespace quillo::emoji_cache
