/*
 * Turns the bytes of a package into a running installer. install_update recognises the format,
 * creates a private folder, has place_installer write or unpack the package there, and passes the
 * resulting path to the component's launcher. It checks no signature itself, so the caller must
 * hand over bytes that are already verified. When placing or launching fails, the folder is
 * removed and the error returned.
 */
#include "desktop_updater/install.h"

#include <fstream>
#include <system_error>

#include "common/file_system.h"
#include "desktop_updater/zip_archive.h"

namespace quillo::desktop_updater {
namespace {

bool starts_with_bytes(std::string_view package, std::string_view prefix) { return package.starts_with(prefix); }

Status write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed explicitly because buffered bytes may be written only now; the destructor would hide a
  // failure such as a full disk.
  if (out) out.close();
  // The stream does not promise to set errno, so a zero is replaced by EIO to keep the error from
  // reading as success.
  if (!out) return fail(os_error_text(std::error_code(errno ? errno : EIO, std::generic_category())));
  return {};
}

struct Installer {
  platform::InstallerKind kind;
  std::filesystem::path path;
};

// The first entry of the folder itself whose extension is exactly "exe" or "msi".
Result<Installer> find_installer(const std::filesystem::path& folder) {
  std::error_code error;
  // The error-code forms are used so that an unreadable folder comes back as a result instead of
  // an exception. Subfolders are not entered.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::path& entry = it->path();
    if (entry.extension() == ".exe") return Installer{platform::InstallerKind::Nsis, entry};
    if (entry.extension() == ".msi") return Installer{platform::InstallerKind::Msi, entry};
  }
  // A failed step ends the loop just as running out of entries does, so it is told apart before
  // "not found" is reported.
  if (error) return fail(os_error_text(error));
  return fail("binary for the current target not found in the archive");
}

// A ZIP is unpacked and searched, and the kind comes from the extension found. The other formats
// are already installers, so the bytes are written unchanged under a name whose extension matches
// the format.
Result<Installer> place_installer(PackageFormat format, const std::filesystem::path& folder,
                                  const UpdaterConfig& config, const AvailableUpdate& update,
                                  std::string_view package) {
  if (format == PackageFormat::Zip) {
    QUILLO_TRY_STATUS(extract_zip(package, folder));
    return find_installer(folder);
  }
  const bool nsis = format == PackageFormat::Nsis;
  const std::filesystem::path path =
      folder / utf8_path(config.app_name + "-" + update.version + "-installer" + (nsis ? ".exe" : ".msi"));
  QUILLO_TRY_STATUS(write_file(path, package));
  return Installer{nsis ? platform::InstallerKind::Nsis : platform::InstallerKind::Msi, path};
}

}  // namespace

std::optional<PackageFormat> package_format(std::string_view package) {
  using namespace std::string_view_literals;
  // Prefixes are compared whole, so an empty package, or one shorter than a mark, matches nothing.
  for (const auto zip : {"PK\x03\x04"sv, "PK\x05\x06"sv, "PK\x07\x08"sv, "PK00PK\x03\x04"sv})
    if (starts_with_bytes(package, zip)) return PackageFormat::Zip;
  if (starts_with_bytes(package, "MZ")) return PackageFormat::Nsis;
  if (starts_with_bytes(package, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv)) return PackageFormat::Msi;
  return std::nullopt;
}

Status install_update(const UpdaterComponent& component, const UpdaterConfig& config, const AvailableUpdate& update,
                      std::string_view package) {
  // Decided before the folder is made, so an unrecognised package leaves nothing on disk.
  const auto format = package_format(package);
  if (!format) return fail("invalid updater binary format");
  // The version passed the version parser: digits, letters, ".", "-" and "+" only.
  const std::filesystem::path folder =
      QUILLO_TRY(component.installer->make_private_dir(config.app_name + "-" + update.version + "-updater-"));
  auto placed = place_installer(*format, folder, config, update, package);
  // A placing error is carried into the same status as a launch error, so both reach the one
  // cleanup below.
  Status started = placed ? component.installer->launch(placed->kind, placed->path, update.settings.install_mode,
                                                        update.settings.installer_args, component.before_exit)
                          : Status(fail(placed.error()));
  // An installer that started owns its files; one that never ran leaves nothing behind.
  if (!started) {
    // A failed removal is ignored so that the caller still gets the error that stopped the
    // install.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  return started;
}

}  // namespace quillo::desktop_updater
