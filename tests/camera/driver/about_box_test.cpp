// The About box and its headless platform: resources, metafiles, and the dialog run under a script.
#include "codec/camera/driver/about_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codec/core/module_handle.h"
#include "codec/library/dll_main.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/ui.h"

namespace {

using norvex::ui::DialogScript;
using norvex::ui::LastDialogTranscript;

// Compares all four edges, because the expectations below check whole rectangles.
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// TearDown clears the dialog script, so a script set by one test never carries into the next
// test's ShowAbout.
class AboutBox : public ::testing::Test {
 protected:
  void TearDown() override { norvex::ui::ResetDialogScript(); }

  // Delivers exactly the given inputs, with defaultInput off so no default click is added, and
  // returns ShowAbout's result; a box still open when the inputs run out gives 0.
  static INT_PTR Run(std::vector<norvex::ui::UserInput> inputs) {
    DialogScript script;
    script.defaultInput = false;
    script.inputs = std::move(inputs);
    norvex::ui::SetDialogScript(script);
    return norvex::ShowAbout(nullptr);
  }
};

// The handle saved at load time must be the loaded module itself, because the About template is
// looked up through it.
TEST(ModuleStartUp, SavesTheModuleHandleThatCarriesTheResources) {
  EXPECT_EQ(norvex::ModuleHandle, norvex::LoadedModule());
  EXPECT_NE(FindResourceA(norvex::ModuleHandle, "About", RT_DIALOG), nullptr);
}

// Under the default script the dialog sees init, one paint and an OK click; by the time it
// returns, every paint has been ended and every metafile deleted.
TEST_F(AboutBox, DefaultUserClicksTheButtonAndTheLogoIsPlayedOnce) {
  EXPECT_EQ(norvex::ShowAbout(nullptr), 1);
  const auto& t = LastDialogTranscript();
  ASSERT_EQ(t.messages.size(), 3u);
  EXPECT_EQ(t.messages[0].msg, WM_INITDIALOG);
  EXPECT_EQ(t.messages[0].result, FALSE);
  EXPECT_EQ(t.messages[1].msg, WM_PAINT);
  EXPECT_EQ(t.messages[1].result, TRUE);
  EXPECT_EQ(t.messages[2].msg, WM_COMMAND);
  EXPECT_EQ(t.messages[2].wParam, static_cast<WPARAM>(IDOK));
  ASSERT_EQ(t.playedRects.size(), 1u);
  // The template is 200 x 100: the middle third, from 1/15 to 1/2 of the height.
  EXPECT_TRUE(Same(t.playedRects[0], RECT{66, 6, 134, 50}));
  EXPECT_TRUE(Same(t.metafileFrames[0], RECT{0, 0, 99, 49}));
  EXPECT_EQ(t.openPaints, 0);
  EXPECT_EQ(norvex::ui::LiveEnhMetaFiles(), 0);
}

// The logo is left + W/3, top + H/15, right - W/3, top + H/2, using truncating division. For
// example, {10,20,310,170} has W 300 and H 150, giving {110,30,210,95}; the inverted {10,10,0,0}
// gets W/3 = -3 and H/2 = -5, giving {7,10,3,5}.
TEST_F(AboutBox, LogoRectangleDividesThePaintRectangleTruncatingTowardZero) {
  struct Case {
    RECT paint, logo;
  };
  const Case cases[] = {
      {{10, 20, 310, 170}, {110, 30, 210, 95}},
      {{-7, -5, 8, 26}, {-2, -3, 3, 10}},
      // An inverted rectangle: negative extents truncate toward zero, not down.
      {{10, 10, 0, 0}, {7, 10, 3, 5}},
      {{0, 0, 2, 14}, {0, 0, 2, 7}},
  };
  for (const Case& c : cases) {
    DialogScript script;
    script.defaultPaintRect = false;
    script.paintRect = c.paint;
    norvex::ui::SetDialogScript(script);
    EXPECT_EQ(norvex::ShowAbout(nullptr), 1);
    ASSERT_EQ(LastDialogTranscript().playedRects.size(), 1u);
    const RECT got = LastDialogTranscript().playedRects[0];
    EXPECT_TRUE(Same(got, c.logo)) << got.left << " " << got.top << " " << got.right << " " << got.bottom;
    EXPECT_TRUE(Same(norvex::LogoRect(c.paint), c.logo));
  }
}

// A command with any id ends the box just as the system close does, and the ending message itself
// reports TRUE.
TEST_F(AboutBox, AnyCommandOrSystemCloseEndsWithOne) {
  EXPECT_EQ(Run({{WM_COMMAND, MAKEWPARAM(1234, 0), 0}}), 1);
  EXPECT_EQ(Run({norvex::ui::SysCommand(SC_CLOSE)}), 1);
  EXPECT_EQ(LastDialogTranscript().messages.back().result, TRUE);
}

TEST_F(AboutBox, EveryOtherMessageIsFalseAndDoesNotEndTheBox) {
  const std::vector<norvex::ui::UserInput> others = {norvex::ui::SysCommand(SC_MINIMIZE),
                                                     {WM_CLOSE, 0, 0},
                                                     {0x0200 /*WM_MOUSEMOVE*/, 0, 0x00100010},
                                                     {WM_INITDIALOG, 0, 0},
                                                     {0x0100 /*WM_KEYDOWN*/, 0x1B, 0}};
  EXPECT_EQ(Run(others), 0);  // the script ran out with the box still open
  const auto& t = LastDialogTranscript();
  EXPECT_FALSE(t.ended);
  // The first two entries are the dialog's own init and paint, so only the entries after them are
  // the scripted inputs.
  ASSERT_EQ(t.messages.size(), 2 + others.size());
  for (size_t i = 2; i < t.messages.size(); ++i) EXPECT_EQ(t.messages[i].result, FALSE) << i;
  // The box ends on the first command; nothing after it is delivered.
  EXPECT_EQ(Run({{WM_CLOSE, 0, 0}, norvex::ui::Click(IDOK), norvex::ui::SysCommand(SC_CLOSE)}), 1);
  // Four messages: init, paint, the ignored WM_CLOSE and the ending click, so SC_CLOSE was never
  // delivered.
  EXPECT_EQ(LastDialogTranscript().messages.size(), 4u);
}

TEST_F(AboutBox, MissingTemplateGivesMinusOne) {
  EXPECT_EQ(DialogBoxParamA(norvex::ModuleHandle, "Missing", nullptr, norvex::AboutDlgProc, 0), -1);
  EXPECT_FALSE(LastDialogTranscript().created);
  // A module handle that carries no resources: neither template nor logo is found.
  const HINSTANCE saved = norvex::ModuleHandle;
  int other = 0;
  // The address of a local int serves as a module handle with no resources; the saved handle is
  // put back so later tests still find the About template.
  norvex::SaveModuleHandle(&other, 0, 0);
  EXPECT_EQ(norvex::ShowAbout(nullptr), -1);
  norvex::SaveModuleHandle(saved, 0, 0);
  EXPECT_EQ(norvex::ShowAbout(nullptr), 1);
}

// --- the platform layer on its own ---------------------------------------------------------------

std::vector<uint8_t> Logo() {
  // Copies the logo's EMF bytes out of the module so single words can be overwritten in a copy.
  HRSRC res = FindResourceA(norvex::ModuleHandle, "QLOGOEMF", "EMFDATA");
  EXPECT_NE(res, nullptr);
  const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(norvex::ModuleHandle, res)));
  return std::vector<uint8_t>(p, p + SizeofResource(norvex::ModuleHandle, res));
}

// Overwrites four bytes at the offset with the value in host byte order.
void PutWord(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Names and types match without regard to case, but both must match; a null module finds nothing.
TEST(UiResources, LookUpByTypeAndNameWithoutCase) {
  HMODULE m = norvex::ModuleHandle;
  EXPECT_NE(FindResourceA(m, "qlogoemf", "emfdata"), nullptr);
  EXPECT_EQ(FindResourceA(m, "QLOGOEMF", RT_DIALOG), nullptr);
  EXPECT_EQ(FindResourceA(m, "About", "EMFDATA"), nullptr);
  EXPECT_EQ(FindResourceA(nullptr, "About", RT_DIALOG), nullptr);
  EXPECT_EQ(SizeofResource(m, nullptr), 0u);
  EXPECT_EQ(LoadResource(m, nullptr), nullptr);
}

TEST(UiMetafiles, TheLogoIsWellFormedAndBrokenMetafilesAreRefused) {
  const std::vector<uint8_t> logo = Logo();
  ASSERT_GE(logo.size(), 108u);
  HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(logo.size()), logo.data());
  ASSERT_NE(mf, nullptr);
  // The live count rises with each accepted SetEnhMetaFileBits and falls with each delete, so a
  // leaked handle would show here.
  EXPECT_EQ(norvex::ui::LiveEnhMetaFiles(), 1);
  EXPECT_TRUE(DeleteEnhMetaFile(mf));
  EXPECT_EQ(norvex::ui::LiveEnhMetaFiles(), 0);

  struct Fault {
    const char* what;
    size_t at;
    uint32_t value;
  };
  // Offsets follow the EMF header: signature at 40, total bytes at 48, record count at 52. The
  // first record is taken at 108 with its size word 4 bytes in, and the last 20 bytes are the EOF
  // record.
  const Fault faults[] = {
      {"not a header first", 0, EMR_EOF},
      {"signature", 40, 0x12345678},
      {"nBytes past the buffer", 48, static_cast<uint32_t>(logo.size() + 4)},
      {"record count", 52, 3},
      {"a record of size 0", 108 + 4, 0},
      {"a record past the end", 108 + 4, 0x1000},
      // The count and the last type still match: only the overrun check refuses it.
      {"the EOF record past the end", static_cast<uint32_t>(logo.size() - 20 + 4), 24},
      {"last record not EOF", static_cast<uint32_t>(logo.size() - 20), EMR_RECTANGLE},
  };
  for (const Fault& f : faults) {
    std::vector<uint8_t> bad = logo;
    PutWord(bad, f.at, f.value);
    EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(bad.size()), bad.data()), nullptr) << f.what;
  }
  // A count below the 108 bytes the header spans, and an empty buffer, are refused without
  // creating anything.
  EXPECT_EQ(SetEnhMetaFileBits(87, logo.data()), nullptr);
  EXPECT_EQ(SetEnhMetaFileBits(0, nullptr), nullptr);
  EXPECT_EQ(norvex::ui::LiveEnhMetaFiles(), 0);
  // Outside a paint the calls fail quietly.
  EXPECT_FALSE(PlayEnhMetaFile(nullptr, nullptr, nullptr));
  EXPECT_FALSE(DeleteEnhMetaFile(nullptr));
  PAINTSTRUCT ps{};
  EXPECT_EQ(BeginPaint(nullptr, &ps), nullptr);
  EXPECT_FALSE(EndDialog(nullptr, 1));
}

}  // namespace
