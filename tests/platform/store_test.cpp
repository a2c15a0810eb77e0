// The store layer: the folder that stands for the machine, its path forms and the Windows directory.
#include "platform/system/store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/devices/setupapi.h"
#include "platform/shell/path.h"
#include "platform/system/system.h"
#include "tests/installtool/store_fixture.h"

namespace padrigo_test {
namespace {

namespace fs = std::filesystem;

using Store = StoreTest;

// HostPath turns each backslash into a slash without merging doubled ones, WindowsPath does the
// reverse, and a path with spaces and dots survives the round trip unchanged.
TEST(StorePaths, BackslashesAreTheHostsSlashes) {
  EXPECT_EQ(platform::HostPath("\\tmp\\s\\windows\\\\inf\\oem1.inf"), "/tmp/s/windows//inf/oem1.inf");
  EXPECT_EQ(platform::WindowsPath("/tmp/s/windows/inf"), "\\tmp\\s\\windows\\inf");
  EXPECT_EQ(platform::HostPath(platform::WindowsPath("/a b/c.d/e")), "/a b/c.d/e");
}

TEST_F(Store, WindowsDirectoryFillsABufferOfExactlyItsLengthPlusOne) {
  const std::string windows = platform::WindowsPath(root_ + "/windows");
  const UINT length = static_cast<UINT>(windows.size());
  // A null buffer of size 0 returns the length plus one for the zero.
  EXPECT_EQ(GetWindowsDirectoryA(nullptr, 0), length + 1);
  std::string buffer(length + 1, 'x');
  EXPECT_EQ(GetWindowsDirectoryA(buffer.data(), length), length + 1);  // no room for the zero
  EXPECT_EQ(buffer, std::string(length + 1, 'x'));
  // With room for the zero it copies the path and returns the length without the zero.
  EXPECT_EQ(GetWindowsDirectoryA(buffer.data(), length + 1), length);
  EXPECT_EQ(buffer, windows + '\0');
  // The Windows form names the store's folder.
  Write("windows/inf/oem0.inf", "x");
  // A doubled backslash still resolves, because HostPath keeps it as // and the host file system
  // reads consecutive slashes as one.
  EXPECT_TRUE(PathFileExistsA((windows + "\\\\inf\\oem0.inf").c_str()));
}

TEST_F(Store, WithoutTheVariableThereIsNoWindowsDirectory) {
  // With the store variable removed the call returns 0 and sets ERROR_PATH_NOT_FOUND.
  unsetenv(platform::kStoreVariable);
  SetLastError(0);
  EXPECT_EQ(GetWindowsDirectoryA(nullptr, 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// A store path with a backslash is refused whole: its Windows form would name another folder.
TEST_F(Store, PathWithABackslashIsRefusedWithOneLine) {
  const std::string store = root_ + "/a\\b";
  fs::create_directories(store + "/devices");
  Write("a\\b/devices/20-camera", "instance USB\\VID_1234&PID_5678\\1\nhardware CAM\n");
  Write("a/b/windows/inf/oem0.inf", "USB\\VID_1234&PID_5678\n");  // where the Windows form points
  setenv(platform::kStoreVariable, store.c_str(), 1);
  ::testing::internal::CaptureStderr();
  // The store root reads as empty, so the Windows directory and the device list are empty too, and
  // the refusal is printed as a single line although three calls follow.
  EXPECT_EQ(platform::StoreRoot(), "");
  EXPECT_EQ(GetWindowsDirectoryA(nullptr, 0), 0u);
  HDEVINFO set = SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &device));
  SetupDiDestroyDeviceInfoList(set);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "PADRIGO_STORE refused: a backslash in its path \"" + store + "\"\n");
  // The refusal touches neither folder.
  EXPECT_TRUE(Exists("a\\b/devices/20-camera"));
  EXPECT_TRUE(Exists("a/b/windows/inf/oem0.inf"));
}

TEST_F(Store, DeletionsAreLoggedWithTheirResult) {
  Write("windows/inf/oem0.inf", "x");
  const std::string windows = platform::WindowsPath(root_ + "/windows");
  // Each DeleteFileA call is logged with its path and result, and the failure with its error
  // number, 2.
  EXPECT_TRUE(DeleteFileA((windows + "\\inf\\oem0.inf").c_str()));
  SetLastError(0);
  EXPECT_FALSE(DeleteFileA((windows + "\\inf\\oem0.inf").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(Exists("windows/inf/oem0.inf"));
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"DeleteFileA(" + windows + "\\inf\\oem0.inf) = TRUE",
                                                 "DeleteFileA(" + windows + "\\inf\\oem0.inf) = FALSE error 2"}));
}

}  // namespace
}  // namespace padrigo_test
