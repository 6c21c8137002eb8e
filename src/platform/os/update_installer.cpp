/*
 * Builds the program and parameter text that start an NSIS or MSI installer, without starting
 * anything. The relaunch arguments are quoted one by one by the rules of the chosen installer
 * kind, and then all parameters are joined with blanks. Since join adds no quoting, each part must
 * be ready for the command line before it is added.
 */
#include "platform/os/update_installer.h"

#include "common/text.h"

namespace quillo::platform {
namespace {

std::string join(std::span<const std::string> parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += ' ';
    joined += part;
  }
  return joined;
}

}  // namespace

std::string quote_nsis_argument(std::string_view argument) {
  // A slash also forces quotes, so that a relaunch argument such as /S does not look like one of
  // the installer's own switches. A quote alone does not: a"b becomes a\"b.
  const bool enclose = argument.empty() || argument.find_first_of(" \t/") != std::string_view::npos;
  std::string out;
  if (enclose) out += '"';
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote pair up, and the quote gets its own.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(enclose ? backslashes * 2 : backslashes, '\\');
  if (enclose) out += '"';
  return out;
}

// The result sits inside LAUNCHAPPARGS="...", where a doubled quote stands for one literal quote.
// So "" opens or closes a quoted argument, and a quote within the argument takes four.
std::string quote_msi_argument(std::string_view raw) {
  const std::string argument = lossy_utf8(raw);
  if (argument.empty()) return "\"\"\"\"";
  if (argument.find_first_of(" \"") == std::string::npos) return argument;
  std::string escaped;
  for (const char c : argument) {
    if (c == '"')
      escaped += "\"\"\"\"";
    else
      escaped += c;
  }
  // An option with a value keeps its name outside the quotes: -name=a b becomes -name=""a b"".
  // Without "=" the whole argument is wrapped.
  if (escaped.starts_with('-'))
    if (const auto equals = escaped.find('='); equals != std::string::npos)
      return escaped.substr(0, equals + 1) + "\"\"" + escaped.substr(equals + 1) + "\"\"";
  return "\"\"" + escaped + "\"\"";
}

InstallerCommand installer_command(InstallerKind kind, const std::filesystem::path& installer, InstallMode mode,
                                   std::span<const std::string> installer_args,
                                   std::span<const std::string> process_args,
                                   const std::optional<std::string>& system_root) {
  const auto path_text = [](const std::filesystem::path& path) {
    // u8string gives UTF-8 whatever the platform's native path encoding; the copy is needed
    // because std::u8string does not convert to std::string.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  };
  std::vector<std::string> parameters;
  if (kind == InstallerKind::Nsis) {
    if (mode == InstallMode::Quiet) parameters.push_back("/S");
    if (mode == InstallMode::Passive) parameters.push_back("/P");
    parameters.push_back("/UPDATE");
    // The installer starts the application again afterwards, with these arguments.
    if (mode != InstallMode::BasicUi) parameters.push_back("/R");
    parameters.push_back("/ARGS");
    for (const std::string& argument : process_args) parameters.push_back(quote_nsis_argument(argument));
    // Added as given, so an installer argument that holds blanks must arrive already quoted. The
    // same holds for MSI.
    parameters.insert(parameters.end(), installer_args.begin(), installer_args.end());
    return {path_text(installer), join(parameters)};
  }
  const std::string program = system_root ? *system_root + "\\System32\\msiexec.exe" : "msiexec.exe";
  parameters.push_back("/i");
  // Quoted: the user's temporary folder may hold blanks (a user name with one).
  parameters.push_back("\"" + path_text(installer) + "\"");
  parameters.push_back(mode == InstallMode::BasicUi ? "/qb+" : mode == InstallMode::Quiet ? "/quiet" : "/passive");
  parameters.push_back("/promptrestart");
  parameters.insert(parameters.end(), installer_args.begin(), installer_args.end());
  parameters.push_back("AUTOLAUNCHAPP=True");
  std::vector<std::string> quoted;
  for (const std::string& argument : process_args) quoted.push_back(quote_msi_argument(argument));
  // The outer quotes keep all relaunch arguments in one property: --headless and a b give
  // LAUNCHAPPARGS="--headless ""a b""".
  parameters.push_back("LAUNCHAPPARGS=\"" + join(quoted) + "\"");
  return {program, join(parameters)};
}

}  // namespace quillo::platform
