#pragma once
// Shared pieces of the updater tests: minisign keys and signatures made with the
// minisign tool, small ZIP archives, an installer that records what it would
// start, and an application with the updater's state on the headless backend.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/base64.h"
#include "desktop_updater/pending_update.h"
#include "desktop_updater/updater.h"
#include "platform/core/app.h"
#include "platform/headless/headless_backend.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "tls_server.h"

namespace quillo::desktop_updater::testing {

namespace fs = std::filesystem;
using quillo::testing::file_text;
using quillo::testing::run_program;
using quillo::testing::TempDir;

// A minisign key pair without a password, made by the minisign tool.
class MinisignKey {
 public:
  MinisignKey() {
    if (run_program({"minisign", "-G", "-W", "-p", pub().string(), "-s", sec().string()}, log()) != 0)
      throw std::runtime_error("minisign -G failed: " + file_text(log()));
  }
  // The configured form: Base64 of the whole public key file.
  std::string pubkey_base64() const { return base64_encode(file_text(pub())); }
  // Base64 of the signature file for `data`.
  std::string sign(const std::string& data, bool legacy = false,
                   std::optional<std::string> trusted_comment = {}) const {
    const fs::path file = dir_.path() / "package";
    const fs::path signature = dir_.path() / "package.minisig";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << data;
    std::vector<std::string> argv = {"minisign", "-S",          "-s", sec().string(),
                                     "-m",       file.string(), "-x", signature.string()};
    if (legacy) argv.push_back("-l");
    if (trusted_comment) argv.insert(argv.end(), {"-t", *trusted_comment});
    if (run_program(argv, log()) != 0) throw std::runtime_error("minisign -S failed: " + file_text(log()));
    return base64_encode(file_text(signature));
  }

 private:
  fs::path pub() const { return dir_.path() / "key.pub"; }
  fs::path sec() const { return dir_.path() / "key.sec"; }
  fs::path log() const { return dir_.path() / "minisign.log"; }
  TempDir dir_;
};

// A ZIP archive of the given entries (a name ending in "/" is a folder), stored
// or deflated.
inline std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries, bool deflate = false) {
  const auto put16 = [](std::string& out, std::uint32_t v) { out += char(v & 0xFF), out += char((v >> 8) & 0xFF); };
  const auto put32 = [&](std::string& out, std::uint32_t v) { put16(out, v & 0xFFFF), put16(out, v >> 16); };
  std::string archive, directory;
  for (const auto& [name, content] : entries) {
    std::string data = content;
    const bool packed = deflate && !content.empty();
    if (packed) {
      z_stream stream{};
      deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
      data.resize(deflateBound(&stream, content.size()));
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
      stream.avail_in = static_cast<uInt>(content.size());
      stream.next_out = reinterpret_cast<Bytef*>(data.data());
      stream.avail_out = static_cast<uInt>(data.size());
      ::deflate(&stream, Z_FINISH);
      data.resize(stream.total_out);
      deflateEnd(&stream);
    }
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
    const auto offset = static_cast<std::uint32_t>(archive.size());
    const std::uint32_t method = packed ? 8 : 0;
    put32(archive, 0x04034b50), put16(archive, 20), put16(archive, 0), put16(archive, method), put32(archive, 0);
    put32(archive, crc), put32(archive, static_cast<std::uint32_t>(data.size())),
        put32(archive, static_cast<std::uint32_t>(content.size()));
    put16(archive, static_cast<std::uint32_t>(name.size())), put16(archive, 0);
    archive += name + data;
    put32(directory, 0x02014b50), put16(directory, 20), put16(directory, 20), put16(directory, 0),
        put16(directory, method);
    put32(directory, 0), put32(directory, crc), put32(directory, static_cast<std::uint32_t>(data.size()));
    put32(directory, static_cast<std::uint32_t>(content.size())),
        put16(directory, static_cast<std::uint32_t>(name.size()));
    put16(directory, 0), put16(directory, 0), put16(directory, 0), put16(directory, 0), put32(directory, 0),
        put32(directory, offset);
    directory += name;
  }
  const auto directory_offset = static_cast<std::uint32_t>(archive.size());
  archive += directory;
  put32(archive, 0x06054b50), put16(archive, 0), put16(archive, 0);
  put16(archive, static_cast<std::uint32_t>(entries.size())),
      put16(archive, static_cast<std::uint32_t>(entries.size()));
  put32(archive, static_cast<std::uint32_t>(directory.size())), put32(archive, directory_offset), put16(archive, 0);
  return archive;
}

// What an installer start would have been: the file as it was when it started.
struct RecordedLaunch {
  platform::InstallerKind kind;
  fs::path installer;
  std::string bytes;
  platform::InstallMode mode;
};

// The system's private folder, then a recorded start that fails as off Windows.
class RecordingInstaller final : public platform::UpdateInstaller {
 public:
  Result<fs::path> make_private_dir(const std::string& prefix) override {
    auto made = system_->make_private_dir(prefix);
    if (made) folders.push_back(*made);
    return made;
  }
  Status launch(platform::InstallerKind kind, const fs::path& installer, platform::InstallMode mode,
                std::span<const std::string>, const std::function<void()>& before_exit) override {
    std::lock_guard lock(mutex);
    launches.push_back({kind, installer, file_text(installer), mode});
    if (before_exit) before_exit();
    return fail(platform::kInstallUnsupported);
  }
  std::mutex mutex;
  std::vector<fs::path> folders;
  std::vector<RecordedLaunch> launches;

 private:
  std::unique_ptr<platform::UpdateInstaller> system_ = platform::system_update_installer();
};

struct ChannelRecorder final : platform::headless::HeadlessObserver {
  std::mutex mutex;
  std::vector<nlohmann::ordered_json> messages;  // the "message" of each channel delivery, members in order
  void window_changed(const platform::WindowState&, bool) override {}
  void ready() override {}
  void delivered(const std::string&, const nlohmann::ordered_json& message) override {
    std::lock_guard lock(mutex);
    if (message.value("kind", "") == "channel") messages.push_back(message["message"]);
  }
};

// An application with the updater's state: the tests' key and authority, a
// recording installer, TMPDIR in a fresh folder.
class UpdaterApp : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<platform::headless::HeadlessBackend>(recorder);
    backend_ = backend.get();
    component = std::make_shared<UpdaterComponent>(UpdaterConfig{"奎洛", "1.4.3", {.pubkey = key.pubkey_base64()}});
    component->installer = installer;
    component->ca_file = authority.ca_file().string();
    component->before_exit = [] {};
    platform::AppBuilder builder;
    builder.manage(component);
    builder.manage(pending);
    auto app = builder.build(std::move(backend), platform::AppInfo{"奎洛", "1.4.3", "com.vellik.quillo.desktop"}, {});
    ASSERT_TRUE(app) << app.error();
    app_ = std::move(*app);
    ASSERT_TRUE(backend_->create_window({.label = "main"}));
  }

  platform::InvokeRequest request(const char* cmd, nlohmann::json args) const {
    return {"main", "app://localhost", cmd, std::move(args)};
  }

  // The channel messages delivered so far.
  std::vector<nlohmann::ordered_json> channel_messages() {
    dynamic_cast<platform::headless::HeadlessLoop&>(backend_->loop()).run_pending();
    std::lock_guard lock(recorder->mutex);
    return recorder->messages;
  }

  // Made before TMPDIR moves: it outlives every test's temporary folder.
  const quillo::testing::TestAuthority& authority = quillo::testing::TestAuthority::get();
  TempDir temp;
  quillo::testing::ScopedEnv tmpdir{"TMPDIR", temp.path().c_str()};
  MinisignKey key;
  std::shared_ptr<ChannelRecorder> recorder = std::make_shared<ChannelRecorder>();
  std::shared_ptr<RecordingInstaller> installer = std::make_shared<RecordingInstaller>();
  std::shared_ptr<UpdaterComponent> component;
  std::shared_ptr<PendingDesktopUpdate> pending = std::make_shared<PendingDesktopUpdate>();
  platform::headless::HeadlessBackend* backend_ = nullptr;
  std::unique_ptr<platform::App> app_;
};

}  // namespace quillo::desktop_updater::testing
