// The installer launch: which package is which installer, where it is written,
// the command lines that would start it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "desktop_updater/install.h"
#include "desktop_updater/zip_archive.h"
#include "platform/os/update_installer.h"
#include "updater_fixture.h"

namespace quillo::desktop_updater {
namespace {

using platform::InstallerKind;
using platform::InstallMode;
using testing::make_zip;
using testing::RecordingInstaller;

// None of the eight bytes is zero, so building the string from a literal keeps its full length.
const std::string kMsiMagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

TEST(UpdaterInstaller, RecognisesPackagesByTheirFirstBytes) {
  // Two bytes are enough for Nsis, while Msi needs its full eight: seven give nullopt. PK alone
  // does not make a Zip, since the bytes after it decide and \x01\x02 is refused. Input shorter
  // than a signature, even empty, gives nullopt.
  const std::pair<std::string, std::optional<PackageFormat>> cases[] = {
      {"MZ\x90", PackageFormat::Nsis},
      {"MZ", PackageFormat::Nsis},
      {kMsiMagic + "rest", PackageFormat::Msi},
      {kMsiMagic.substr(0, 7), std::nullopt},
      {std::string("PK\x03\x04", 4), PackageFormat::Zip},
      {std::string("PK\x05\x06", 4), PackageFormat::Zip},
      {std::string("PK\x07\x08", 4), PackageFormat::Zip},
      {std::string("PK00PK\x03\x04", 8), PackageFormat::Zip},
      {std::string("PK\x01\x02", 4), std::nullopt},
      {"M", std::nullopt},
      {"plain text", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [bytes, format] : cases) EXPECT_EQ(package_format(bytes), format) << bytes;
}

TEST(UpdaterInstaller, NsisAndMsiArgumentQuoting) {
  const std::pair<const char*, const char*> nsis[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"--flag=a b", "\"--flag=a b\""},
      {"/x", "\"/x\""},
      {"a\tb", "\"a\tb\""},
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
      {"C:\\dir\\", "C:\\dir\\"},
      {"say\"hi", "say\\\"hi"},
      {"a\\\"b", "a\\\\\\\"b"},
  };
  for (const auto& [argument, quoted] : nsis) EXPECT_EQ(platform::quote_nsis_argument(argument), quoted) << argument;
  // These arguments end up inside the quoted LAUNCHAPPARGS value, where a quote is written twice.
  // The wrapping quotes therefore appear as two, and an argument's own quote as four: -k="v" has 2
  // + 4 = 6 on either side of v. With a leading dash and an equals sign, the wrapping starts after
  // the equals sign. An invalid UTF-8 byte becomes the replacement character.
  const std::pair<const char*, const char*> msi[] = {
      {"plain", "plain"},
      {"", "\"\"\"\""},
      {"/x", "/x"},
      {"--flag=a b", "--flag=\"\"a b\"\""},
      {"a b", "\"\"a b\"\""},
      {"-k=\"v\"", "-k=\"\"\"\"\"\"v\"\"\"\"\"\""},
      {"say \"hi\"", "\"\"say \"\"\"\"hi\"\"\"\"\"\""},
      {"bad\xff byte", "\"\"bad\xEF\xBF\xBD byte\"\""},
  };
  for (const auto& [argument, quoted] : msi) EXPECT_EQ(platform::quote_msi_argument(argument), quoted) << argument;
}

TEST(UpdaterInstaller, CommandLines) {
  const std::filesystem::path exe = "C:\\Users\\Ann Lee\\AppData\\Local\\Temp\\dir\\app-installer.exe";
  const std::filesystem::path msi = "C:\\Users\\Ann Lee\\AppData\\Local\\Temp\\dir\\app-installer.msi";
  // The argument /x tells the two quoting rules apart: Nsis puts quotes around it, Msi leaves it
  // bare.
  const std::vector<std::string> none, args = {"--flag=a b", "/x"}, extra = {"/D=C:\\x"};
  struct Case {
    InstallerKind kind;
    InstallMode mode;
    const std::vector<std::string>& process_args;
    const std::vector<std::string>& installer_args;
    std::optional<std::string> system_root;
    std::string program, parameters;
  };
  // The Msi path travels inside the parameters, so the space in it needs quotes. The Nsis path is
  // the program itself and is expected unquoted.
  const std::string msi_quoted = "\"" + msi.string() + "\"";
  // BasicUi drops /R for Nsis, while the other two modes keep it. Installer arguments pass through
  // unquoted: /D=C:\x starts with a slash and would otherwise gain quotes. The system root matters
  // to Msi alone, giving the full path of msiexec.exe when set and the bare name when not.
  const Case cases[] = {
      {InstallerKind::Nsis, InstallMode::Passive, none, none, "C:\\Windows", exe.string(), "/P /UPDATE /R /ARGS"},
      {InstallerKind::Nsis,
       InstallMode::Passive,
       args,
       none,
       {},
       exe.string(),
       "/P /UPDATE /R /ARGS \"--flag=a b\" \"/x\""},
      {InstallerKind::Nsis, InstallMode::Quiet, none, extra, {}, exe.string(), "/S /UPDATE /R /ARGS /D=C:\\x"},
      {InstallerKind::Nsis, InstallMode::BasicUi, none, none, {}, exe.string(), "/UPDATE /ARGS"},
      {InstallerKind::Msi, InstallMode::Passive, none, none, "C:\\Windows", "C:\\Windows\\System32\\msiexec.exe",
       "/i " + msi_quoted + " /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\""},
      {InstallerKind::Msi,
       InstallMode::Passive,
       args,
       none,
       {},
       "msiexec.exe",
       "/i " + msi_quoted + " /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"--flag=\"\"a b\"\" /x\""},
      {InstallerKind::Msi,
       InstallMode::Quiet,
       none,
       extra,
       {},
       "msiexec.exe",
       "/i " + msi_quoted + " /quiet /promptrestart /D=C:\\x AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\""},
      {InstallerKind::Msi,
       InstallMode::BasicUi,
       none,
       none,
       {},
       "msiexec.exe",
       "/i " + msi_quoted + " /qb+ /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\""},
  };
  for (const auto& c : cases) {
    // The installer's arguments come before the process arguments here, the reverse of the order
    // in Case. Both are string vectors, so a swap would still compile.
    const auto command = platform::installer_command(c.kind, c.kind == InstallerKind::Nsis ? exe : msi, c.mode,
                                                     c.installer_args, c.process_args, c.system_root);
    EXPECT_EQ(command.program, c.program);
    EXPECT_EQ(command.parameters, c.parameters);
  }
}

TEST(UpdaterInstaller, ExtractsArchives) {
  quillo::testing::TempDir temp;
  // Long enough to exceed deflate's 32768-byte window many times over, and so repetitive that the
  // packed form is tiny beside the output.
  const std::string big(300000, 'z');
  for (const bool deflate : {false, true}) {
    const auto folder = temp.path() / (deflate ? "deflated" : "stored");
    std::filesystem::create_directories(folder);
    // The entry ending in a slash is a folder with no content, listed ahead of the file inside it.
    ASSERT_TRUE(
        extract_zip(make_zip({{"docs/", ""}, {"docs/readme.txt", "read me"}, {"setup.exe", big}}, deflate), folder));
    EXPECT_EQ(quillo::testing::file_text(folder / "setup.exe"), big);
    EXPECT_EQ(quillo::testing::file_text(folder / "docs" / "readme.txt"), "read me");
  }

  // Backslashes count as separators whatever the platform. The name a\..\b.exe would resolve to a
  // place inside the folder and is still refused, so the rule is about parent steps in the name,
  // not about where they lead. The last case starts like an archive but lacks the closing
  // directory.
  const std::pair<std::string, std::string> refused[] = {
      {make_zip({{"../escape.exe", "x"}}), "invalid Zip archive: entry name leaves the folder: ../escape.exe"},
      {make_zip({{"/abs.exe", "x"}}), "invalid Zip archive: entry name leaves the folder: /abs.exe"},
      {make_zip({{"a\\..\\b.exe", "x"}}), "invalid Zip archive: entry name leaves the folder: a\\..\\b.exe"},
      {"PK\x03\x04 not really", "invalid Zip archive: could not find central directory end"},
  };
  for (const auto& [archive, error] : refused) {
    const auto folder = temp.path() / "refused";
    std::filesystem::create_directories(folder);
    const auto extracted = extract_zip(archive, folder);
    ASSERT_FALSE(extracted) << error;
    EXPECT_EQ(extracted.error(), error);
    // The target folder is temp/refused, so ../escape.exe would have landed here.
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "escape.exe"));
  }
  std::string corrupt = make_zip({{"setup.exe", "payload"}});
  // Relies on the entry lying uncompressed in the archive, where its text can be found. Changing
  // one byte in place keeps sizes and offsets valid and leaves the checksum as the thing that
  // fails.
  corrupt[corrupt.find("payload")] = 'P';
  const auto folder = temp.path() / "corrupt";
  std::filesystem::create_directories(folder);
  EXPECT_EQ(extract_zip(corrupt, folder).error(), "invalid Zip archive: invalid checksum");
}

class UpdaterInstall : public ::testing::Test {
 protected:
  // Hands the package bytes straight to install_update, so the address merely fills its field and
  // nothing is downloaded.
  Status install(const std::string& package, const std::string& version = "1.5.0") {
    AvailableUpdate update{.version = version, .download_url = url::parse_url("https://h/p").value()};
    return install_update(*component, config, update, package);
  }
  quillo::testing::TempDir temp;
  // Must follow temp, whose path it reads. The private folders are made under TMPDIR, which keeps
  // them inside the fixture's own folder.
  quillo::testing::ScopedEnv tmpdir{"TMPDIR", temp.path().c_str()};
  std::shared_ptr<RecordingInstaller> installer = std::make_shared<RecordingInstaller>();
  UpdaterConfig config{"奎洛", "1.4.3", {}};
  // Reads config and installer while being initialised, and members are set up in declaration
  // order, so it has to stay below both. The component shares the installer with the fixture,
  // which lets tests read what was recorded.
  std::shared_ptr<UpdaterComponent> component = [this] {
    auto made = std::make_shared<UpdaterComponent>(config);
    made->installer = installer;
    return made;
  }();
};

TEST_F(UpdaterInstall, WritesTheVerifiedBytesIntoAPrivateFolder) {
  const std::string exe = "MZ" + std::string(5000, '\x01');
  const std::string msi = kMsiMagic + std::string(5000, '\x02');
  // This error marks the end of the full path: the package was recognised, written and handed to
  // the installer, which recorded the launch and then declined to start it.
  EXPECT_EQ(install(exe).error(), platform::kInstallUnsupported);
  EXPECT_EQ(install(msi).error(), platform::kInstallUnsupported);
  ASSERT_EQ(installer->launches.size(), 2u);
  ASSERT_EQ(installer->folders.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& launch = installer->launches[i];
    const std::string folder = installer->folders[i].filename().string();
    EXPECT_EQ(installer->folders[i].parent_path(), temp.path());
    EXPECT_TRUE(folder.starts_with("奎洛-1.5.0-updater-")) << folder;
    // Six characters follow the prefix. Both sides count bytes, so the multi-byte product name
    // does not upset the sum.
    EXPECT_EQ(folder.size(), std::string("奎洛-1.5.0-updater-").size() + 6);
    EXPECT_EQ(launch.installer.parent_path(), installer->folders[i]);
    EXPECT_EQ(launch.mode, InstallMode::Passive);
    // The folder was gone again once the start had failed.
    EXPECT_FALSE(std::filesystem::exists(installer->folders[i]));
  }
  EXPECT_EQ(installer->launches[0].kind, InstallerKind::Nsis);
  EXPECT_EQ(installer->launches[0].installer.filename(), "奎洛-1.5.0-installer.exe");
  // Compared with the bytes recorded at launch, because the file itself has been deleted by now.
  EXPECT_EQ(installer->launches[0].bytes, exe);
  EXPECT_EQ(installer->launches[1].kind, InstallerKind::Msi);
  EXPECT_EQ(installer->launches[1].installer.filename(), "奎洛-1.5.0-installer.msi");
  EXPECT_EQ(installer->launches[1].bytes, msi);
}

TEST_F(UpdaterInstall, FolderIsPrivate) {
  auto folder = component->installer->make_private_dir("奎洛-1.5.0-updater-");
  ASSERT_TRUE(folder) << folder.error();
  struct stat info {};
  ASSERT_EQ(::stat(folder->c_str(), &info), 0);
  // The mask strips the file type bits from st_mode. What remains grants access to the owner and
  // none to group or others.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(UpdaterInstall, ArchivesHoldTheirInstallerAtTheTop) {
  // An installer from an archive keeps its entry name, unlike a bare package, which is named after
  // the product and version.
  ASSERT_EQ(install(make_zip({{"notes.txt", "x"}, {"setup.exe", "MZsetup"}})).error(), platform::kInstallUnsupported);
  ASSERT_EQ(installer->launches.size(), 1u);
  EXPECT_EQ(installer->launches[0].kind, InstallerKind::Nsis);
  EXPECT_EQ(installer->launches[0].installer.filename(), "setup.exe");
  EXPECT_EQ(installer->launches[0].bytes, "MZsetup");
  // The content "msi" lacks the Msi signature, so inside an archive the file extension decides the
  // kind.
  EXPECT_EQ(install(make_zip({{"app.msi", "msi"}}, true)).error(), platform::kInstallUnsupported);
  EXPECT_EQ(installer->launches.back().kind, InstallerKind::Msi);

  // One archive has no installer, one has it in a subfolder, and one spells the extension in
  // capitals, which does not match.
  for (const auto& archive : {make_zip({{"readme.txt", "x"}}), make_zip({{"sub/", ""}, {"sub/setup.exe", "MZ"}}),
                              make_zip({{"SETUP.EXE", "MZ"}})})
    EXPECT_EQ(install(archive).error(), "binary for the current target not found in the archive");
  EXPECT_EQ(install("plain text").error(), "invalid updater binary format");
  EXPECT_EQ(install(std::string("PK\x01\x02", 4)).error(), "invalid updater binary format");
  // Still the two launches from above: the refused packages added none.
  EXPECT_EQ(installer->launches.size(), 2u);
  for (const auto& folder : installer->folders) EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace quillo::desktop_updater
