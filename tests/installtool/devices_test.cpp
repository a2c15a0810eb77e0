// Device search, INF ids, removal and the INF copy deletions, each on a store made for the case.
#include "installtool/devices.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/framework/application.h"
#include "platform/system/system.h"
#include "tests/installtool/store_fixture.h"

namespace padrigo_test {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// Builds a device record: the instance line, one hardware line per id in order, then extra lines
// such as "present no", "property_error 5" or "remove_error N" appended as they are;
// Device("A\\1", {"X"}) gives "instance A\\1\nhardware X\n".
std::string Device(const std::string& instance, const std::vector<std::string>& ids, const std::string& extra = "") {
  std::string text = "instance " + instance + "\n";
  for (const std::string& id : ids) text += "hardware " + id + "\n";
  return text + extra;
}

// Adds a way to write a case's whole file list onto the store.
class Devices : public StoreTest {
 public:
  void WriteAll(const Files& files) const {
    for (const auto& [path, bytes] : files) Write(path, bytes);
  }
};

struct FindCase {
  const char* name;
  Files devices;
  std::string search;
  std::string hardwareId;  // empty: none found
};

// From these rows: the search is a case-free substring of the instance id, absent devices and
// devices with no hardware ids are passed over, devices are visited in file-name order ("a" before
// "b" whatever the list order), a list without its closing zeros still yields its last id, and a
// failed or ever-growing property query ends the whole search with nothing found instead of moving
// on.
const FindCase kFindCases[] = {
    {"InstanceIdSubstringAnyCaseGivesFirstHardwareId",
     {{"devices/a", Device("USB\\VID_1234&PID_5678&MI_00\\6&1A2B", {"USB\\VID_1234&PID_5678&REV_0001", "X"})}},
     "vid_1234&pid_5678",
     "USB\\VID_1234&PID_5678&REV_0001"},
    {"AbsentDeviceIsNotSearched",
     {{"devices/a", Device("USB\\VID_1234&PID_5678\\1", {"ABSENT"}, "present no\n")},
      {"devices/b", Device("USB\\VID_1234&PID_5678\\2", {"PRESENT"})}},
     "VID_1234&PID_5678",
     "PRESENT"},
    {"DeviceWithoutHardwareIdsIsPassedOver",
     {{"devices/a", Device("USB\\VID_1234&PID_5678\\1", {})},
      {"devices/b", Device("USB\\VID_1234&PID_5678\\2", {"SECOND"})}},
     "VID_1234&PID_5678",
     "SECOND"},
    {"QueryFailureEndsTheSearch",
     {{"devices/a", Device("USB\\VID_1234&PID_5678\\1", {"FIRST"}, "property_error 5\n")},
      {"devices/b", Device("USB\\VID_1234&PID_5678\\2", {"SECOND"})}},
     "VID_1234&PID_5678",
     ""},
    {"NamesOrderIsTheListOrder",
     {{"devices/b", Device("USB\\VID_1234&PID_5678\\2", {"B"})},
      {"devices/a", Device("USB\\VID_1234&PID_5678\\1", {"A"})}},
     "VID_1234&PID_5678",
     "A"},
    {"InstanceIdLongerThanAPath",
     {{"devices/a", Device("USB\\VID_1234&PID_5678\\" + std::string(300, '7'), {"LONG"})}},
     "VID_1234&PID_5678\\777",
     "LONG"},
    {"ListWithoutItsClosingZerosEndsAtItsSize",
     {{"devices/a", Device("USB\\VID_1234&PID_5678\\1", {"ONLY"}, "property_size unterminated\n")}},
     "VID_1234&PID_5678",
     "ONLY"},
    {"SizeThatKeepsGrowingIsGivenUp",
     {{"devices/a", Device("USB\\VID_1234&PID_5678\\1", {"GROWS"}, "property_size grows\n")},
      {"devices/b", Device("USB\\VID_1234&PID_5678\\2", {"LATER"})}},
     "VID_1234&PID_5678",
     ""},
    {"EmptySearchFindsNothing", {{"devices/a", Device("USB\\VID_1234&PID_5678\\1", {"A"})}}, "", ""},
    {"SearchWithoutVidFindsNothing", {{"devices/a", Device("USB\\VID_1234&PID_5678\\1", {"A"})}}, "S", ""},
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class FindPresent : public Devices, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindPresent, FirstMatchingDevice) {
  const FindCase& c = GetParam();
  WriteAll(c.devices);
  // Seeded with "stale" so the test shows the out value is overwritten even when nothing is found,
  // since failing rows expect "".
  std::string hardwareId = "stale";
  // The BOOL is compared with TRUE itself, so any other nonzero value fails.
  EXPECT_EQ(padrigo::FindPresentDevice(c.search, hardwareId), c.hardwareId.empty() ? FALSE : TRUE);
  EXPECT_EQ(hardwareId, c.hardwareId);
}

INSTANTIATE_TEST_SUITE_P(Devices, FindPresent, ::testing::ValuesIn(kFindCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A search text finds a device and deletes INF copies only when it names a vendor and a product in
// full; each device's instance id and the INF copy hold the text itself.
TEST_F(Devices, SearchTextMustNameVendorAndProduct) {
  // Each pair is a search text and whether it names a device: every true row holds VID_ with four
  // hex digits then &PID_ with four hex digits, in either letter case, sometimes after an
  // incomplete earlier VID_; each false row breaks one of these.
  const std::pair<const char*, bool> cases[] = {
      {"VID_", false},
      {"SB\\VID_1", false},
      {"SB\\VID_123&PID_5678", false},
      {"VID_12G4&PID_5678", false},
      {"VID_1234&PID_567", false},
      {"VID_1234&PID_567G", false},
      {"VID_1234PID_5678", false},
      {"VID_1234&VID_5678", false},
      {"SB\\VID_1234&PID_5678&MI_0", true},
      {"vid_abcd&pid_ef09", true},
      {"VID_1&VID_ABCD&PID_0000", true},
  };
  // The files are rewritten on each pass, so oem0 exists again even after an earlier pass deleted
  // it.
  for (const auto& [search, names] : cases) {
    SCOPED_TRACE(search);
    // The instance id contains the search text itself, so only the naming rule decides whether the
    // device is found.
    Write("devices/a", Device("USB\\" + std::string(search) + "\\1", {"FOUND"}));
    // With "x=U" in front, a text such as "SB\\VID_1" yields a copy containing "USB\\VID_1", so
    // the copy always contains the search text.
    Write("windows/inf/oem0.inf", std::string("x=U") + search + "\n");
    std::string id;
    EXPECT_EQ(padrigo::FindPresentDevice(search, id), names ? TRUE : FALSE);
    EXPECT_EQ(id, names ? "FOUND" : "");
    // Deletion follows the same rule as the search: oem0 survives exactly when the text does not
    // name a device.
    padrigo::DeleteOemInfsContaining(search);
    EXPECT_EQ(Exists("windows/inf/oem0.inf"), !names);
  }
}

TEST_F(Devices, SearchGivesBackTheLastErrorOfItsWalk) {
  Write("devices/a", Device("USB\\VID_1234&PID_5678\\1", {"A"}));
  std::string id;
  // Cleared first so that ERROR_NO_MORE_ITEMS afterwards can only come from the walk ending
  // without a match.
  SetLastError(0);
  EXPECT_FALSE(padrigo::FindPresentDevice("VID_9999&PID_0001", id));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
}

TEST_F(Devices, WithoutAStoreThereAreNoDevices) {
  Write("devices/a", Device("USB\\VID_1234&PID_5678\\1", {"A"}));
  // With the store variable unset, the device written just above is not found.
  unsetenv("PADRIGO_STORE");
  std::string id;
  EXPECT_FALSE(padrigo::FindPresentDevice("VID_1234&PID_5678", id));
}

struct InfCase {
  const char* name;
  std::string text;
  std::vector<std::string> ids;
};

const InfCase kInfCases[] = {
    {"CommentAfterWhiteSpace", "  ;USB\\VID_1234&PID_5678\n", {}},
    {"IdRunsToTheEndOfItsLine",
     "%Cam%=Inst, usb\\vid_1234&pid_5678&mi_00 ; camera\n",
     {"USB\\VID_1234&PID_5678&MI_00 ; CAMERA"}},
    {"CrLfLinesGiveTheirIdsWithoutTheReturn",
     "[Models]\r\n%A%=A,USB\\VID_1234&PID_0001\r\n\t%B%=B,USB\\VID_1234&PID_0002\r\n",
     {"USB\\VID_1234&PID_0001", "USB\\VID_1234&PID_0002"}},
    {"FirstIdOfALineStartsTheText",
     "\v\f%A%=A,USB\\VID_1,USB\\VID_2\nUSB\\VID_3",
     {"USB\\VID_1,USB\\VID_2", "USB\\VID_3"}},
    {"LinesWithoutTheIdGiveNothing", "[Version]\nSignature=\"$Windows NT$\"\nHID\\VID_1234\n", {}},
};

void PrintTo(const InfCase& c, std::ostream* os) { *os << c.name; }

class InfIds : public Devices, public ::testing::WithParamInterface<InfCase> {};

TEST_P(InfIds, ReadFromTheFile) {
  Write("x.inf", GetParam().text);
  // Seeded with "KEPT" to show that reading appends to the vector instead of replacing it.
  std::vector<std::string> ids{"KEPT"};
  EXPECT_TRUE(padrigo::ReadInfHardwareIds(ids, Expand("{tool}{store}\\x.inf")));
  std::vector<std::string> expected{"KEPT"};
  expected.insert(expected.end(), GetParam().ids.begin(), GetParam().ids.end());
  EXPECT_EQ(ids, expected);
}

INSTANTIATE_TEST_SUITE_P(Devices, InfIds, ::testing::ValuesIn(kInfCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both a missing file and a folder return FALSE and add nothing.
TEST_F(Devices, UnreadableInfGivesNoIds) {
  std::vector<std::string> ids;
  EXPECT_FALSE(padrigo::ReadInfHardwareIds(ids, Expand("{tool}{store}\\missing.inf")));
  EXPECT_FALSE(padrigo::ReadInfHardwareIds(ids, Expand("{tool}{store}\\devices")));
  EXPECT_TRUE(ids.empty());
}

TEST_F(Devices, InfIdsAreTriedInFileOrderAndTheirTailsCount) {
  std::string inf;
  for (int line = 1; line <= 20; ++line) {
    if (line == 10)
      inf += "%A%=A,USB\\VID_1111&PID_0010\n";
    else if (line == 20)
      inf += "%B%=B,USB\\VID_2222&PID_0020\n";
    else
      inf += "; line " + std::to_string(line) + "\n";
  }
  inf += "%C%=C,USB\\VID_3333&PID_0030 ; camera\n";
  Write("x.inf", inf);
  Write("devices/a", Device("USB\\VID_2222&PID_0020\\1", {"TWENTY"}));
  Write("devices/b", Device("USB\\VID_1111&PID_0010\\1", {"TEN"}, "present no\n"));
  Write("devices/c", Device("USB\\VID_3333&PID_0030\\1", {"TAIL"}));
  std::string id;
  EXPECT_TRUE(padrigo::FindDeviceFromInf(Expand("{tool}{store}\\x.inf"), id));
  EXPECT_EQ(id, "TWENTY");
  // Now only the tail line is left: its id keeps " ; CAMERA", so the camera's device, present as
  // devices/c, does not match and the search fails.
  Write("x.inf", "%C%=C,USB\\VID_3333&PID_0030 ; camera\n");
  EXPECT_FALSE(padrigo::FindDeviceFromInf(Expand("{tool}{store}\\x.inf"), id));
}

struct RemoveCase {
  const char* name;
  Files devices;
  std::string hardwareId;
  BOOL result;
  DWORD error;  // last error after the call
  std::vector<std::string> log;
};

// From these rows: removal compares whole hardware ids without regard to case, takes the first
// listing device even when it is absent (which the search above passes over), and does not match
// an id that has more after it, such as &REV_1; a failed query ends it with that query's error,
// and a removal error such as 0xE0000219 becomes the last error, logged as 3758096921.
const RemoveCase kRemoveCases[] = {
    {"FirstListingDeviceEvenWhenAbsent",
     {{"devices/a", Device("USB\\VID_1\\ABSENT", {"OTHER", "usb\\vid_1&pid_2"}, "present no\n")},
      {"devices/b", Device("USB\\VID_1\\PRESENT", {"USB\\VID_1&PID_2"})}},
     "USB\\VID_1&PID_2",
     TRUE,
     0,
     {"SetupDiCallClassInstaller(DIF_REMOVE, USB\\VID_1\\ABSENT) = TRUE"}},
    {"NoDeviceListsTheId",
     {{"devices/a", Device("USB\\VID_1\\1", {"USB\\VID_1&PID_2&REV_1"})}},
     "USB\\VID_1&PID_2",
     FALSE,
     ERROR_NO_MORE_ITEMS,
     {}},
    {"RemovalErrorIsTheResult",
     {{"devices/a", Device("USB\\VID_1\\1", {"USB\\VID_1&PID_2"}, "remove_error 0xE0000219\n")}},
     "USB\\VID_1&PID_2",
     FALSE,
     0xE0000219,
     {"SetupDiCallClassInstaller(DIF_REMOVE, USB\\VID_1\\1) = FALSE error 3758096921"}},
    {"QueryFailureEndsTheRemoval",
     {{"devices/a", Device("USB\\VID_1\\1", {"A"}, "property_error 5\n")},
      {"devices/b", Device("USB\\VID_1\\2", {"USB\\VID_1&PID_2"})}},
     "USB\\VID_1&PID_2",
     FALSE,
     ERROR_ACCESS_DENIED,
     {}},
    {"SizeThatKeepsGrowingEndsTheRemoval",
     {{"devices/a", Device("USB\\VID_1\\1", {"A"}, "property_size grows\n")},
      {"devices/b", Device("USB\\VID_1\\2", {"USB\\VID_1&PID_2"})}},
     "USB\\VID_1&PID_2",
     FALSE,
     ERROR_INSUFFICIENT_BUFFER,
     {}},
    {"LastIdOfAListWithoutClosingZeros",
     {{"devices/a", Device("USB\\VID_1\\1", {"A", "USB\\VID_1&PID_2"}, "property_size unterminated\n")}},
     "USB\\VID_1&PID_2",
     TRUE,
     0,
     {"SetupDiCallClassInstaller(DIF_REMOVE, USB\\VID_1\\1) = TRUE"}},
};

void PrintTo(const RemoveCase& c, std::ostream* os) { *os << c.name; }

class Remove : public Devices, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(Remove, FirstDeviceListingTheId) {
  const RemoveCase& c = GetParam();
  WriteAll(c.devices);
  EXPECT_EQ(padrigo::RemoveDeviceByHardwareId(c.hardwareId), c.result);
  // The last error is part of the expected outcome, and 0 is expected after a successful removal.
  EXPECT_EQ(GetLastError(), c.error);
  EXPECT_EQ(TakeLog(), c.log);
}

INSTANTIATE_TEST_SUITE_P(Devices, Remove, ::testing::ValuesIn(kRemoveCases),
                         [](const auto& info) { return std::string(info.param.name); });

class OemInfs : public Devices {
 public:
  // oemN.inf with its .pnf for each (N, text).
  void WriteCopies(const std::vector<std::pair<int, std::string>>& copies) const {
    // Each copy gets a .pnf beside it, so a deleted copy logs an .inf and a .pnf deletion.
    for (const auto& [n, text] : copies) {
      Write("windows/inf/oem" + std::to_string(n) + ".inf", text);
      Write("windows/inf/oem" + std::to_string(n) + ".pnf", "compiled");
    }
  }
  // Expected log for the given copy numbers: the .inf then the .pnf deletion for each, in the
  // order given.
  std::vector<std::string> Deleted(const std::vector<int>& numbers) const {
    std::vector<std::string> log;
    for (int n : numbers) {
      for (const char* ext : {".inf", ".pnf"})
        log.push_back(Expand("DeleteFileA({win}\\\\inf\\oem" + std::to_string(n) + ext + ") = TRUE"));
    }
    return log;
  }
};

// Copies are tried from oem0 upward: oem1 differs by one trailing space and stays, and oem100 is
// past 99 and stays; oem3 has no .pnf, so its .pnf deletion is logged FALSE with error 2, and the
// scan goes on to 7 and 99.
TEST_F(OemInfs, EqualCopiesOfNumbersZeroTo99AreDeleted) {
  const std::string inf = "[Models]\r\n%A%=A,USB\\VID_1234&PID_5678\r\n";
  Write("cam.inf", inf);
  WriteCopies({{0, inf}, {1, inf + " "}, {7, inf}, {99, inf}, {100, inf}});
  Write("windows/inf/oem3.inf", inf);  // a copy without its .pnf
  padrigo::DeleteOemInfsEqualTo(Expand("{tool}{store}\\cam.inf"));
  std::vector<std::string> expected = Deleted({0});
  expected.push_back(Expand("DeleteFileA({win}\\\\inf\\oem3.inf) = TRUE"));
  expected.push_back(Expand("DeleteFileA({win}\\\\inf\\oem3.pnf) = FALSE error 2"));
  for (const std::string& line : Deleted({7, 99})) expected.push_back(line);
  EXPECT_EQ(TakeLog(), expected);
  EXPECT_TRUE(Exists("windows/inf/oem1.inf"));
  EXPECT_TRUE(Exists("windows/inf/oem100.inf"));
  EXPECT_TRUE(Exists("windows/inf/oem100.pnf"));
}

// Read as C strings both files would be just "[", yet only the byte-equal oem2 goes; oem1 differs
// only by one added byte and stays.
TEST_F(OemInfs, EqualMeansEveryByteNotTheTextBeforeAZero) {
  // Two UTF-16 INF files that differ after their first character.
  const std::string a("[\0A\0]\0", 6), b("[\0B\0]\0", 6);
  Write("cam.inf", a);
  WriteCopies({{0, b}, {1, std::string(a) + "X"}, {2, a}});
  padrigo::DeleteOemInfsEqualTo(Expand("{tool}{store}\\cam.inf"));
  EXPECT_EQ(TakeLog(), Deleted({2}));
}

TEST_F(OemInfs, MissingInfShowsTheMessageBoxCaptionedWithTheExecutableName) {
  WriteCopies({{0, "x"}});
  // Set up first because the caption expected below is the test executable's name.
  framework::InitApplication();
  padrigo::DeleteOemInfsEqualTo(Expand("{tool}{store}\\missing.inf"));
  EXPECT_EQ(TakeLog(),
            std::vector<std::string>{"MessageBoxA(Delete OEM INF:Install inf invalid, test_installtool, 0x10) = 1"});
}

// oem0 is empty, so treating the unreadable folder as empty text would delete it; the empty log
// shows no deletion and no message box.
TEST_F(OemInfs, UnreadableInfDeletesNothing) {
  WriteCopies({{0, ""}});
  padrigo::DeleteOemInfsEqualTo(Expand("{tool}{store}\\windows"));  // a folder: exists, cannot be read
  EXPECT_TRUE(TakeLog().empty());
}

// oem0 differs in letter case and stays; oem2 holds the id only after a leading zero byte and
// stays; oem100 is past 99; so only oem1 and oem99 are deleted.
TEST_F(OemInfs, ContainingComparesLetterCase) {
  WriteCopies({{0, "usb\\vid_1234&pid_5678\n"},
               {1, "x=USB\\VID_1234&PID_5678\n"},
               {2, std::string("\0USB\\VID_1234&PID_5678", 22)},
               {99, "USB\\VID_1234&PID_5678"},
               {100, "USB\\VID_1234&PID_5678"}});
  padrigo::DeleteOemInfsContaining("SB\\VID_1234&PID_5678");
  EXPECT_EQ(TakeLog(), Deleted({1, 99}));
}

// Neither the empty text nor "S" names a device, so nothing is deleted even though oem0 contains
// both.
TEST_F(OemInfs, ContainingNeedsADeviceSearchText) {
  WriteCopies({{0, "Signature=\"$Windows NT$\"\nUSB\\VID_1234\n"}});
  padrigo::DeleteOemInfsContaining("");
  padrigo::DeleteOemInfsContaining("S");
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(OemInfs, WithoutAStoreThereIsNoInfFolder) {
  WriteCopies({{0, "USB\\VID_1234&PID_5678"}});
  unsetenv("PADRIGO_STORE");
  padrigo::DeleteOemInfsContaining("VID_1234&PID_5678");
  EXPECT_TRUE(Exists("windows/inf/oem0.inf"));
}

// The store path is grown to at least 600 characters before deletion runs, and both files must
// still be deleted.
TEST_F(OemInfs, WindowsDirectoryDeeperThanAPathIsWhole) {
  std::string deep = root_;
  while (deep.size() < 600) deep += "/folder-" + std::to_string(deep.size());
  setenv("PADRIGO_STORE", deep.c_str(), 1);
  // Relative to root_, the form Write and Exists are given throughout this file.
  const std::string relative = deep.substr(root_.size() + 1);
  Write(relative + "/windows/inf/oem0.inf", "USB\\VID_1234&PID_5678");
  Write(relative + "/windows/inf/oem0.pnf", "compiled");
  padrigo::DeleteOemInfsContaining("VID_1234&PID_5678");
  EXPECT_FALSE(Exists(relative + "/windows/inf/oem0.inf"));
  EXPECT_FALSE(Exists(relative + "/windows/inf/oem0.pnf"));
}

}  // namespace
}  // namespace padrigo_test
