// Start-up, the four commands and their messages.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "installtool/devices.h"
#include "installtool/padrigo.h"
#include "platform/devices/setupapi.h"
#include "platform/framework/application.h"
#include "platform/framework/text.h"
#include "platform/shell/path.h"
#include "platform/system/system.h"

namespace padrigo {

namespace {

// Every path that does not fail a count check returns 0, including usage text and failed driver
// calls.
constexpr int kExitOk = 0;
constexpr int kExitCountError = 2;

constexpr const char* kCountError = "parameters count error\n";
// The indented form is used for /o with too few arguments and for both remove commands.
constexpr const char* kCountErrorIndented = "\n  parameters count error\n";

void PrintUsage(std::ostream& out) {
  out << "\n  Command invalid!!!!!\n\n";
  out << "  Command usage:\n"
         "  1:Padrigo install [/o] xxx.inf \"USB\\VID_XXXX&PID_XXXX&MI_00\"(/o =generate oeminf)\n"
         "  2:Padrigo remove \"USB\\VID_XXXX&PID_XXXX&MI_00\"\n"
         "  3:Padrigo install_inf [/o] xxx.inf(/o =generate oeminf)\n"
         "  4:Padrigo remove_inf xxx.inf\n"
         "\n";
}

// A parameter count error: its message, the usage text where the command shows it, exit code 2.
int CountError(std::ostream& out, const char* message, bool withUsage) {
  out << message;
  if (withUsage) PrintUsage(out);
  return kExitCountError;
}

// The executable's folder with a final backslash.
std::string ToolDirectory() {
  // PathRemoveFileSpecA works in place, so the name is copied into a writable NUL-terminated
  // buffer; the trailing backslash lets file names be appended directly.
  std::string path = framework::ModuleFileName();
  std::vector<char> buffer(path.begin(), path.end());
  buffer.push_back('\0');
  PathRemoveFileSpecA(buffer.data());
  return std::string(buffer.data()) + "\\";
}

// The id argument without its first and last characters: a substring to look for.
std::string SearchId(const std::string& argument) {
  // "[ABC]" gives "ABC"; an argument of two characters or fewer gives an empty string.
  return argument.size() <= 2 ? std::string() : argument.substr(1, argument.size() - 2);
}

// Messages print the path and the id as they are, whatever characters they hold.
void PrintUpdateError(std::ostream& out, const std::string& infPath, const std::string& hardwareId) {
  // GetLastError is read here, so no system call may come between the failing call and this
  // message.
  out << "Error, Code = " << static_cast<int32_t>(GetLastError()) << "\nInf=" << infPath << ",id=" << hardwareId;
}

void PrintRemoveError(std::ostream& out, const std::string& hardwareId) {
  out << "RemoveError, Code = " << static_cast<int32_t>(GetLastError()) << ",\nid=" << hardwareId;
}

// Installs the driver on the device found, or with the switch copies the INF into the system's store
// when there is none.
void InstallDriver(std::ostream& out, bool found, const std::string& hardwareId, const std::string& infPath,
                   bool generateOemInf) {
  if (found) {
    BOOL reboot = FALSE;
    // A failed update is only printed; the caller still returns 0.
    if (!UpdateDriverForPlugAndPlayDevicesA(nullptr, hardwareId.c_str(), infPath.c_str(), INSTALLFLAG_FORCE, &reboot)) {
      PrintUpdateError(out, infPath, hardwareId);
    }
  } else if (generateOemInf) {
    // The result of the copy is not checked.
    SetupCopyOEMInfA(infPath.c_str(), nullptr, SPOST_PATH, 0, nullptr, MAX_PATH, nullptr, nullptr);
  }
}

}  // namespace

int RunPadrigo(const std::vector<std::string>& args, std::ostream& out) {
  // SetErrorMode returns the previous mode, so it is read and then set again with the two flags
  // added rather than replacing the earlier ones.
  const UINT mode = SetErrorMode(0);
  SetErrorMode(mode | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  framework::InitApplication();
  const std::string toolDirectory = ToolDirectory();

  // Fewer than two arguments means no command word: usage and exit code 0.
  if (args.size() < 2) {
    PrintUsage(out);
    return kExitOk;
  }
  const std::string command = framework::Trim(args[1]);
  // after[i] is the i-th argument after the command word.
  const std::vector<std::string> after(args.begin() + 2, args.end());
  const size_t n = after.size();
  // /o is recognised only as the first argument after the command, trimmed and in any case.
  const bool generateOemInf = n >= 1 && framework::EqualsNoCase(framework::Trim(after[0]), "/o");
  const size_t first = generateOemInf ? 1 : 0;
  // Evaluated lazily because after[first] exists only once a branch has checked the count.
  const auto infPath = [&]() { return toolDirectory + framework::Trim(after[first]); };

  if (framework::EqualsNoCase(command, "install")) {
    if (n < 2) return CountError(out, kCountError, true);
    // "install /o a.inf" has n = 2 and passes the first check but fails here with the indented
    // message.
    if (generateOemInf && n < 3) return CountError(out, kCountErrorIndented, true);
    std::string hardwareId;
    // The id is trimmed before its first and last characters are removed.
    const BOOL found = FindPresentDevice(SearchId(framework::Trim(after[first + 1])), hardwareId);
    InstallDriver(out, found, hardwareId, infPath(), generateOemInf);
    return kExitOk;
  }
  if (framework::EqualsNoCase(command, "install_inf")) {
    if (n < 1) return CountError(out, kCountError, false);
    // install_inf shows no usage text on a count error, unlike the other three commands.
    if (generateOemInf && n < 2) return CountError(out, kCountErrorIndented, false);
    std::string hardwareId;
    const std::string inf = infPath();
    const BOOL found = FindDeviceFromInf(inf, hardwareId);
    InstallDriver(out, found, hardwareId, inf, generateOemInf);
    return kExitOk;
  }
  if (framework::EqualsNoCase(command, "remove")) {
    if (n < 1) return CountError(out, kCountErrorIndented, true);
    // Unlike install, the id here is not trimmed first.
    const std::string searchId = SearchId(after[0]);
    std::string hardwareId;
    // With no matching device nothing is removed or deleted and nothing is printed.
    if (!FindPresentDevice(searchId, hardwareId)) return kExitOk;
    if (!RemoveDeviceByHardwareId(hardwareId)) PrintRemoveError(out, hardwareId);
    // The OEM INFs are deleted even when the removal failed.
    DeleteOemInfsContaining(searchId);
    return kExitOk;
  }
  if (framework::EqualsNoCase(command, "remove_inf")) {
    if (n < 1) return CountError(out, kCountErrorIndented, true);
    // remove_inf takes the first argument as the INF name even if it is /o.
    const std::string inf = toolDirectory + framework::Trim(after[0]);
    std::string hardwareId;
    if (!FindDeviceFromInf(inf, hardwareId)) {
      out << "no device\n";
      return kExitOk;
    }
    if (!RemoveDeviceByHardwareId(hardwareId)) PrintRemoveError(out, hardwareId);
    DeleteOemInfsEqualTo(inf);
    return kExitOk;
  }
  // An unknown command prints usage and exits with 0.
  PrintUsage(out);
  return kExitOk;
}

}  // namespace padrigo
