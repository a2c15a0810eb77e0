// The device setup stand-in over the store: device files, the queries into caller buffers, the INF
// copy into the Windows directory and the driver update.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/devices/device_file.h"
#include "platform/devices/setupapi.h"
#include "platform/system/store.h"
#include "platform/system/system.h"
#include "tests/installtool/store_fixture.h"

namespace padrigo_test {
namespace {

namespace fs = std::filesystem;

using DeviceSetup = StoreTest;

// The names in the store's inf folder.
std::set<std::string> InfFolder(const StoreTest& store) {
  // Errors go into ec rather than throwing, so a missing inf folder gives an empty set instead of
  // an exception.
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(store.root_ + "/windows/inf", ec))
    names.insert(entry.path().filename().string());
  return names;
}

// The device file uses CRLF line ends: each \r must be dropped so the instance id and hardware ids
// come out clean, and the hex remove_error 0x5 reads as 5.
TEST_F(DeviceSetup, CrLfDeviceFileAndQueriesIntoBuffersOfExactlyTheNeededSize) {
  Write("devices/a",
        "instance USB\\VID_1234&PID_5678\\1\r\npresent no\r\nhardware A\r\nhardware BC\r\nremove_error 0x5\r\n");
  const platform::DeviceFile parsed = platform::ParseDeviceFile(Read("devices/a"));
  EXPECT_EQ(parsed.instanceId, "USB\\VID_1234&PID_5678\\1");
  EXPECT_FALSE(parsed.present);
  EXPECT_EQ(parsed.hardwareIds, (std::vector<std::string>{"A", "BC"}));
  EXPECT_EQ(parsed.removeError, 5u);

  // The only device says present no, so a DIGCF_PRESENT set is empty and index 0 fails with
  // ERROR_NO_MORE_ITEMS; SetLastError(0) first ensures that code comes from this call.
  HDEVINFO present = SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  SetLastError(0);
  EXPECT_FALSE(SetupDiEnumDeviceInfo(present, 0, &device));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
  SetupDiDestroyDeviceInfoList(present);

  // Without DIGCF_PRESENT the absent device is listed.
  HDEVINFO all = SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
  ASSERT_TRUE(SetupDiEnumDeviceInfo(all, 0, &device));
  const std::string instance = "USB\\VID_1234&PID_5678\\1";
  // The id has 23 characters, so 24 with its terminating zero.
  const DWORD instanceSize = static_cast<DWORD>(instance.size() + 1);
  std::vector<char> text(instanceSize, 'x');
  DWORD needed = 0;
  // One byte short fails with ERROR_INSUFFICIENT_BUFFER and still reports the full 24 needed.
  EXPECT_FALSE(SetupDiGetDeviceInstanceIdA(all, &device, text.data(), instanceSize - 1, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(needed, instanceSize);
  // Exactly 24 bytes succeeds, and the whole buffer, zero included, holds the id, so none of the
  // 'x' filler is left.
  EXPECT_TRUE(SetupDiGetDeviceInstanceIdA(all, &device, text.data(), instanceSize, nullptr));
  EXPECT_EQ(std::string(text.data(), text.size()), instance + '\0');

  // The hardware ids as a multi-string: each id ends in a zero and the list in one more, so "A",
  // "BC" take 6 bytes.
  const std::string ids("A\0BC\0\0", 6);
  std::vector<BYTE> bytes(ids.size(), 0xEE);
  DWORD type = 0;
  // A 5-byte buffer, one short, fails and reports 6 as needed.
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(all, &device, SPDRP_HARDWAREID, &type, bytes.data(), 5, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(needed, ids.size());
  EXPECT_TRUE(SetupDiGetDeviceRegistryPropertyA(all, &device, SPDRP_HARDWAREID, &type, bytes.data(), 6, &needed));
  EXPECT_EQ(type, REG_MULTI_SZ);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), ids);

  // Removal is refused with ERROR_ACCESS_DENIED, and the device file stays in the store.
  SetLastError(0);
  EXPECT_FALSE(SetupDiCallClassInstaller(DIF_REMOVE, all, &device));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(Exists("devices/a"));
  SetupDiDestroyDeviceInfoList(all);
}

// One SetupCopyOEMInfA scenario: files written below the store before the call, the source handed
// to it, the expected result and last error, and what should be given back and left in the folder.
struct CopyCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // below the store
  const char* source;                                      // below the store
  BOOL ok;
  DWORD error;
  std::string copy;                   // the name given back
  std::set<std::string> folderAfter;  // the inf folder's names afterwards
};

// Used both as a source and as an existing copy, so identical bytes let a later oem file be
// reused.
const std::string kInf = "[Models]\r\n%Cam%=Cam,USB\\VID_1234&PID_5678\r\n";

// Numbering takes the lowest free oemN, and a new copy gets an oemN.pnf beside it, while an
// identical existing copy is returned and nothing is written. Identity covers every byte: the
// fourth case differs only after a zero byte and still gets a new number. A folder as source fails
// with access denied and a missing file with not found, and neither changes the folder.
const CopyCase kCopyCases[] = {
    {"FirstCopyIsOem0", {{"cam.inf", kInf}}, "cam.inf", TRUE, 0, "oem0.inf", {"oem0.inf", "oem0.pnf"}},
    {"FirstFreeNumberBetweenOthers",
     {{"cam.inf", kInf}, {"windows/inf/oem0.inf", "a"}, {"windows/inf/oem2.inf", "b"}},
     "cam.inf",
     TRUE,
     0,
     "oem1.inf",
     {"oem0.inf", "oem1.inf", "oem1.pnf", "oem2.inf"}},
    {"IdenticalLaterCopyIsReusedAndNothingWritten",
     {{"cam.inf", kInf}, {"windows/inf/oem1.inf", "a"}, {"windows/inf/oem3.inf", kInf}},
     "cam.inf",
     TRUE,
     0,
     "oem3.inf",
     {"oem1.inf", "oem3.inf"}},
    {"CopyEqualOnlyBeforeAZeroByteIsNotIdentical",
     {{"cam.inf", kInf + std::string("\0A", 2)}, {"windows/inf/oem0.inf", kInf + std::string("\0B", 2)}},
     "cam.inf",
     TRUE,
     0,
     "oem1.inf",
     {"oem0.inf", "oem1.inf", "oem1.pnf"}},
    {"FolderIsAccessDenied", {{"windows/inf/oem0.inf", "a"}}, "devices", FALSE, ERROR_ACCESS_DENIED, "", {"oem0.inf"}},
    {"MissingFileIsNotFound",
     {{"windows/inf/oem0.inf", "a"}},
     "missing.inf",
     FALSE,
     ERROR_FILE_NOT_FOUND,
     "",
     {"oem0.inf"}},
};

// Lets gtest print a case by its name rather than its bytes.
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class InfCopy : public StoreTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(InfCopy, NumberReuseAndFailures) {
  const CopyCase& c = GetParam();
  // Each case starts with no windows folder, so the inf folder holds only the case's own files and
  // what the call adds.
  fs::remove_all(root_ + "/windows");
  for (const auto& [path, bytes] : c.files) Write(path, bytes);
  // The source goes in Windows form, with backslashes for the host's slashes.
  const std::string source = platform::WindowsPath(root_ + "/" + c.source);
  char name[MAX_PATH] = "";
  PSTR component = nullptr;
  SetLastError(0);
  // component receives the file-name part of the returned path, e.g. "oem1.inf".
  EXPECT_EQ(SetupCopyOEMInfA(source.c_str(), nullptr, SPOST_PATH, 0, name, MAX_PATH, nullptr, &component), c.ok);
  EXPECT_EQ(GetLastError(), c.error);
  EXPECT_EQ(InfFolder(*this), c.folderAfter);
  if (c.ok) {
    EXPECT_EQ(std::string(name), platform::WindowsPath(root_ + "/windows/inf/" + c.copy));
    EXPECT_EQ(std::string(component), c.copy);
    // The copy, new or reused, holds the source's bytes.
    EXPECT_EQ(Read("windows/inf/" + c.copy), Read(c.source));
  }
}

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(DeviceSetup, InfCopy, ::testing::ValuesIn(kCopyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceSetup, InfCopyNameFitsABufferOfExactlyItsLengthPlusOne) {
  Write("cam.inf", kInf);
  const std::string source = platform::WindowsPath(root_ + "/cam.inf");
  // An empty store's first copy is oem0.inf, so this is the name the buffer must hold.
  const std::string dest = platform::WindowsPath(root_ + "/windows/inf/oem0.inf");
  const DWORD size = static_cast<DWORD>(dest.size() + 1);
  std::vector<char> name(size, 'x');
  DWORD required = 0;
  SetLastError(0);
  // As with the queries, a buffer one short fails with ERROR_INSUFFICIENT_BUFFER, and required
  // tells the length plus one.
  EXPECT_FALSE(SetupCopyOEMInfA(source.c_str(), nullptr, SPOST_PATH, 0, name.data(), size - 1, &required, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(required, size);
  EXPECT_TRUE(SetupCopyOEMInfA(source.c_str(), nullptr, SPOST_PATH, 0, name.data(), size, &required, nullptr));
  EXPECT_EQ(std::string(name.data(), name.size()), dest + '\0');
}

TEST_F(DeviceSetup, DriverUpdateNeedsAPresentDeviceAndAReadableInf) {
  Write("devices/a", "instance USB\\VID_1234&PID_5678\\1\nhardware CAM\n");
  Write("devices/b", "instance USB\\VID_1234&PID_9999\\1\npresent no\nhardware GONE\n");
  Write("cam.inf", kInf);
  // The id is matched without regard to case, so "cam" finds hardware CAM. GONE names only an
  // absent device and fails with ERROR_NO_SUCH_DEVINST, even with a readable inf.
  const struct {
    const char* id;
    const char* inf;
    BOOL ok;
    DWORD error;
  } cases[] = {
      {"GONE", "cam.inf", FALSE, ERROR_NO_SUCH_DEVINST},
      {"cam", "missing.inf", FALSE, ERROR_FILE_NOT_FOUND},
      {"CAM", "devices", FALSE, ERROR_ACCESS_DENIED},
      {"cam", "cam.inf", TRUE, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.inf);
    // Only a successful update installs the INF, so oem0.inf exists afterwards exactly when it did
    // before or this call succeeded.
    const bool before = Exists("windows/inf/oem0.inf");
    // Starts TRUE so the check below shows that each call writes FALSE into it, failures included.
    BOOL reboot = TRUE;
    SetLastError(0);
    EXPECT_EQ(UpdateDriverForPlugAndPlayDevicesA(nullptr, c.id, platform::WindowsPath(root_ + "/" + c.inf).c_str(),
                                                 INSTALLFLAG_FORCE, &reboot),
              c.ok);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_FALSE(reboot);
    EXPECT_EQ(Exists("windows/inf/oem0.inf"), before || c.ok);
  }
  // The one successful update copied kInf as oem0.inf.
  EXPECT_EQ(Read("windows/inf/oem0.inf"), kInf);
  // A forced failure code stands for every update.
  Write("driver_update", "0xE0000219");
  // With driver_update written, even a present device with a readable inf fails, and GetLastError
  // gives back the code exactly as written.
  EXPECT_FALSE(UpdateDriverForPlugAndPlayDevicesA(nullptr, "CAM", platform::WindowsPath(root_ + "/cam.inf").c_str(),
                                                  INSTALLFLAG_FORCE, nullptr));
  EXPECT_EQ(GetLastError(), 0xE0000219);
}

}  // namespace
}  // namespace padrigo_test
