// Padrigo's commands run in-process on a store: standard output, exit code and the calls that
// changed the store.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/system/system.h"
#include "tests/installtool/store_fixture.h"

namespace padrigo_test {
namespace {

// The count error comes in two forms, flush left and after a blank line with a two-space indent;
// the cases below show which form each command and argument count gives, e.g. install with one
// argument prints the plain form and remove alone the indented one.
const std::string kCount = "parameters count error\n";
const std::string kCountIndented = "\n  parameters count error\n";

// A device record in the store's line format: the instance id first, then its hardware ids in
// order; the tool passes on the first of these, which is why kCameraId equals the REV_0100 line.
const std::string kCameraDevice =
    "instance USB\\VID_1234&PID_5678&MI_00\\6&1A2B&0&0000\n"
    "hardware USB\\VID_1234&PID_5678&REV_0100&MI_00\n"
    "hardware USB\\VID_1234&PID_5678&MI_00\n";
// The same bytes are written as windows/inf/oem1.inf, so removing by this INF finds oem1 as an
// equal copy and deletes it.
const std::string kCameraInf =
    "[Version]\r\nSignature=\"$Windows NT$\"\r\n\r\n[Models]\r\n"
    "%Cam.Desc%=Cam.Install,USB\\VID_1234&PID_5678&MI_00\r\n";
const std::string kCameraId = "USB\\VID_1234&PID_5678&REV_0100&MI_00";
// Removal is logged with the device's instance id, not the hardware id it was found by.
const std::string kRemoveCamera = "SetupDiCallClassInstaller(DIF_REMOVE, USB\\VID_1234&PID_5678&MI_00\\6&1A2B&0&0000)";
// The logged path keeps both backslashes after the Windows folder, so the expectation must keep
// them as well.
const std::string kDeleteCopy1 = "DeleteFileA({win}\\\\inf\\oem1.inf) = TRUE";
const std::string kDeletePnf1 = "DeleteFileA({win}\\\\inf\\oem1.pnf) = TRUE";
// Only the call's prefix; each case appends its outcome, "TRUE oem1.inf" or "FALSE error N".
const std::string kUpdateCamera =
    "UpdateDriverForPlugAndPlayDevicesA(USB\\VID_1234&PID_5678&REV_0100&MI_00, {tool}{store}\\cam.inf, 0x1) = ";

// A mouse and the camera, both present; the camera's INF, an INF of no present device, and the INF
// folder holding the mouse's INF as oem0 and the camera's as oem1.
void WriteMachine(const StoreTest& store) {
  // The mouse is oem0's device and the camera oem1's; other.inf names a device that is absent, and
  // each copy has its .pnf so that deleting a copy logs a pair of calls.
  store.Write("devices/10-mouse",
              "instance USB\\VID_0F0F&PID_0001\\5&2B3C&0&1\n"
              "hardware USB\\VID_0F0F&PID_0001&REV_0100\n"
              "hardware USB\\VID_0F0F&PID_0001\n");
  store.Write("devices/20-camera", kCameraDevice);
  store.Write("cam.inf", kCameraInf);
  store.Write("other.inf", "[Models]\r\n%Other%=Other.Install,USB\\VID_9999&PID_0001\r\n");
  store.Write("windows/inf/oem0.inf", "[Models]\r\n%Mouse%=Mouse.Install,USB\\VID_0F0F&PID_0001\r\n");
  store.Write("windows/inf/oem0.pnf", "compiled oem0");
  store.Write("windows/inf/oem1.inf", kCameraInf);
  store.Write("windows/inf/oem1.pnf", "compiled oem1");
}

// One row of the command table: out and log are passed through Expand before comparison, and an
// empty log means the command must make no logged call at all.
struct CommandCase {
  const char* name;
  std::vector<std::string> args;                           // after the program name
  std::vector<std::pair<std::string, std::string>> files;  // written over the machine above
  // Compared exactly, so a missing final newline matters, as in the "Error, Code" rows.
  std::string out;
  int code;
  std::vector<std::string> log;
};

// Rows worth reading together: the command word is trimmed and case-free ("\t ReMove  " acts as
// remove); a failed driver update prints its error yet exits 0, with 0xE000020B printed signed as
// -536870389 but logged unsigned as 3758096907; install drops the id's first and last characters,
// so "XUSB...0000Y" becomes the camera's full instance id; remove does not trim its id, so padded
// text matches nothing.
const CommandCase kCases[] = {
    {"NoArguments", {}, {}, kUsage, 0, {}},
    {"Help", {"help"}, {}, kUsage, 0, {}},
    {"CommandWordTrimmedAndCaseFree", {"\t ReMove  "}, {}, kCountIndented + kUsage, 2, {}},
    {"InstallOneArgument", {"install", "x.inf"}, {}, kCount + kUsage, 2, {}},
    {"InstallSwitchTwoArguments", {"install", "/O", "x.inf"}, {}, kCountIndented + kUsage, 2, {}},
    {"InstallSwitchAlone", {"install", "/o"}, {}, kCount + kUsage, 2, {}},
    {"InstallInfAlone", {"install_inf"}, {}, kCount, 2, {}},
    {"InstallInfSwitchAlone", {"install_inf", " /o "}, {}, kCountIndented, 2, {}},
    {"RemoveAlone", {"remove"}, {}, kCountIndented + kUsage, 2, {}},
    {"RemoveInfAlone", {"remove_inf"}, {}, kCountIndented + kUsage, 2, {}},
    {"UpperCaseInstallShortId", {"INSTALL", "x.inf", "ABCD"}, {}, "", 0, {}},
    {"UpperCaseSwitchCopiesInfBesideTool",
     {"INSTALL", "/O", "x.inf", "ABCD"},
     {},
     "",
     0,
     {"SetupCopyOEMInfA({tool}x.inf, 1, 0) = FALSE error 2"}},
    {"InstallUpdatesFoundDevice",
     {"install", "{store}\\cam.inf", "USB\\VID_1234&PID_5678&MI_00"},
     {},
     "",
     0,
     {kUpdateCamera + "TRUE oem1.inf"}},
    {"IdLosesItsFirstAndLastCharacters",
     {"install", "{store}\\cam.inf", "XUSB\\VID_1234&PID_5678&MI_00\\6&1A2B&0&0000Y"},
     {},
     "",
     0,
     {kUpdateCamera + "TRUE oem1.inf"}},
    {"InstallUpdateFailsWithoutLineEnd",
     {"install", "{store}\\cam.inf", "USB\\VID_1234&PID_5678&MI_00"},
     {{"driver_update", "0xE000020B"}},
     "Error, Code = -536870389\nInf={tool}{store}\\cam.inf,id=" + kCameraId,
     0,
     {kUpdateCamera + "FALSE error 3758096907"}},
    {"MessageWritesPercentAsText",
     {"install", "%s%n.inf", "USB\\VID_1234&PID_5678&MI_00"},
     {{"driver_update", "5"}},
     "Error, Code = 5\nInf={tool}%s%n.inf,id=" + kCameraId,
     0,
     {"UpdateDriverForPlugAndPlayDevicesA(" + kCameraId + ", {tool}%s%n.inf, 0x1) = FALSE error 5"}},
    {"InstallNoDeviceNoSwitch", {"install", "{store}\\other.inf", "USB\\VID_9999&PID_0001&MI_00"}, {}, "", 0, {}},
    {"InstallNoDeviceSwitchCopies",
     {"install", "/o", "{store}\\other.inf", "USB\\VID_9999&PID_0001&MI_00"},
     {},
     "",
     0,
     {"SetupCopyOEMInfA({tool}{store}\\other.inf, 1, 0) = TRUE oem2.inf"}},
    {"InstallTrimsSwitchInfAndId",
     {" install ", " /o ", "  {store}\\cam.inf\t", "  USB\\VID_1234&PID_5678&MI_00 \r"},
     {},
     "",
     0,
     {kUpdateCamera + "TRUE oem1.inf"}},
    {"InstallInfFindsDevice", {"install_inf", "{store}\\cam.inf"}, {}, "", 0, {kUpdateCamera + "TRUE oem1.inf"}},
    {"InstallInfNoDeviceNoSwitch", {"install_inf", "{store}\\other.inf"}, {}, "", 0, {}},
    {"InstallInfNoDeviceSwitchCopies",
     {"install_inf", "/O", "{store}\\other.inf"},
     {},
     "",
     0,
     {"SetupCopyOEMInfA({tool}{store}\\other.inf, 1, 0) = TRUE oem2.inf"}},
    {"RemoveRemovesAndDeletesCopies",
     {"remove", "USB\\VID_1234&PID_5678&MI_00"},
     {},
     "",
     0,
     {kRemoveCamera + " = TRUE", kDeleteCopy1, kDeletePnf1}},
    {"RemoveFailureReportedThenCopiesDeleted",
     {"remove", "USB\\VID_1234&PID_5678&MI_00"},
     {{"devices/20-camera", kCameraDevice + "remove_error 5\n"}},
     "RemoveError, Code = 5,\nid=" + kCameraId,
     0,
     {kRemoveCamera + " = FALSE error 5", kDeleteCopy1, kDeletePnf1}},
    {"RemoveFailingWithoutErrorValueIsAFailure",
     {"remove", "USB\\VID_1234&PID_5678&MI_00"},
     {{"devices/20-camera", kCameraDevice + "remove_error 0\n"}},
     "RemoveError, Code = 0,\nid=" + kCameraId,
     0,
     {kRemoveCamera + " = FALSE error 0", kDeleteCopy1, kDeletePnf1}},
    {"RemoveNoMatchIsSilent", {"remove", "USB\\VID_9999&PID_0001&MI_00"}, {}, "", 0, {}},
    {"RemoveIdNotTrimmed", {"remove", "  USB\\VID_1234&PID_5678&MI_00  "}, {}, "", 0, {}},
    {"RemoveIdWithoutVidTouchesNothing", {"remove", "xSx"}, {}, "", 0, {}},
    // Search texts that do not name one device in full: no device, nothing removed or deleted.
    {"RemoveLooseVidTouchesNothing", {"remove", "xVID_x"}, {}, "", 0, {}},
    {"RemoveVendorPrefixTouchesNothing", {"remove", "USB\\VID_1"}, {}, "", 0, {}},
    {"RemoveShortVendorTouchesNothing",
     {"remove", "USB\\VID_123&PID_5678"},
     {{"devices/30-odd", "instance USB\\VID_123&PID_5678\\1\nhardware ODD\n"},
      {"windows/inf/oem2.inf", "USB\\VID_123&PID_5678\r\n"}},
     "",
     0,
     {}},
    {"RemoveBadHexTouchesNothing",
     {"remove", "\"VID_12G4&PID_5678\""},
     {{"devices/05-odd", "instance USB\\VID_12G4&PID_5678\\1\nhardware ODD\n"},
      {"windows/inf/oem2.inf", "USB\\VID_12G4&PID_5678\r\n"}},
     "",
     0,
     {}},
    {"RemoveInfLooseIdFindsNoDevice",
     {"remove_inf", "{store}\\odd.inf"},
     {{"odd.inf", "%X%=X,USB\\VID_1\r\n"}},
     "no device\n",
     0,
     {}},
    {"InstallInfLooseIdUpdatesNothing",
     {"install_inf", "{store}\\odd.inf"},
     {{"odd.inf", "%X%=X,USB\\VID_1\r\n"}},
     "",
     0,
     {}},
    {"InstallFolderAsInfFailsAccessDenied",
     {"install", "{store}\\windows", "USB\\VID_1234&PID_5678&MI_00"},
     {},
     "Error, Code = 5\nInf={tool}{store}\\windows,id=" + kCameraId,
     0,
     {"UpdateDriverForPlugAndPlayDevicesA(" + kCameraId + ", {tool}{store}\\windows, 0x1) = FALSE error 5"}},
    {"InstallMissingInfFailsFileNotFound",
     {"install", "{store}\\missing.inf", "USB\\VID_1234&PID_5678&MI_00"},
     {},
     "Error, Code = 2\nInf={tool}{store}\\missing.inf,id=" + kCameraId,
     0,
     {"UpdateDriverForPlugAndPlayDevicesA(" + kCameraId + ", {tool}{store}\\missing.inf, 0x1) = FALSE error 2"}},
    {"InstallSwitchFolderAsInfCopiesNothing",
     {"install", "/o", "{store}\\devices", "USB\\VID_9999&PID_0001&MI_00"},
     {},
     "",
     0,
     {"SetupCopyOEMInfA({tool}{store}\\devices, 1, 0) = FALSE error 5"}},
    {"InstallInfSwitchReusesIdenticalLaterCopy",
     {"install_inf", "/o", "{store}\\other.inf"},
     {{"windows/inf/oem5.inf", "[Models]\r\n%Other%=Other.Install,USB\\VID_9999&PID_0001\r\n"}},
     "",
     0,
     {"SetupCopyOEMInfA({tool}{store}\\other.inf, 1, 0) = TRUE oem5.inf"}},
    {"RemoveInfNoDevice", {"remove_inf", "{store}\\other.inf", "more"}, {}, "no device\n", 0, {}},
    {"RemoveInfUnreadable", {"remove_inf", "{store}\\missing.inf"}, {}, "no device\n", 0, {}},
    {"RemoveInfRemovesAndDeletesEqualCopy",
     {"remove_inf", " {store}\\cam.inf "},
     {},
     "",
     0,
     {kRemoveCamera + " = TRUE", kDeleteCopy1, kDeletePnf1}},
};

// gtest uses this overload when printing a parameter, so a failure names the case instead of
// dumping the struct's bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CommandTable : public StoreTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandTable, OutputExitCodeAndCalls) {
  const CommandCase& c = GetParam();
  // The machine is written anew for each case and the case's files after it, so a case can replace
  // a machine file, such as adding remove_error to the camera.
  WriteMachine(*this);
  for (const auto& [path, bytes] : c.files) Write(path, bytes);
  // The program name goes first, as in a real argument vector; the case's arguments follow it.
  std::vector<std::string> args{"Padrigo"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const RunResult result = Run(args);
  // The expected text holds placeholders such as {tool} and {store}, which only match after
  // Expand.
  EXPECT_EQ(result.out, Expand(c.out));
  EXPECT_EQ(result.code, c.code);
  std::vector<std::string> log;
  for (const std::string& line : c.log) log.push_back(Expand(line));
  // Comparing the whole log makes any extra, missing or reordered call fail the case.
  EXPECT_EQ(TakeLog(), log);
}

// gtest builds test names from this lambda, so each case name must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Padrigo, CommandTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The mode set before the run must survive: SetErrorMode returns the previous mode, so the call
// with 0 reads what Padrigo left, which must be the old flag plus the two new ones.
TEST_F(StoreTest, StartUpAddsTheTwoErrorBoxFlagsToTheModeInForce) {
  SetErrorMode(SEM_NOGPFAULTERRORBOX);
  Run({"Padrigo"});
  EXPECT_EQ(SetErrorMode(0), SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

}  // namespace
}  // namespace padrigo_test
