// The library's resources: the About dialog template and the logo, an enhanced metafile.
#include <array>
#include <cstdint>

#include "platform/ui/resources.h"

namespace norvex {
namespace {

constexpr int kIdOk = IDOK;

constexpr ui::DialogControl kAboutControls[] = {
    {kIdOk, "BUTTON", "OK", RECT{75, 80, 125, 94}},
    {-1, "STATIC", "Quorvan QJPG to RGB24 converter", RECT{10, 60, 190, 72}},
};

constexpr ui::DialogTemplate kAboutTemplate = {
    "About QV_QJPG",
    RECT{0, 0, 200, 100},
    kAboutControls,
    2,
};

// The logo, record by record: header, a solid brush, an ellipse with a rectangle inside, back to the
// stock brush, and the end record. Words are little-endian as the format requires.
constexpr uint32_t kHeaderWords = 27;  // 108 bytes
constexpr uint32_t kLogoWords = kHeaderWords + 6 + 3 + 6 + 6 + 3 + 3 + 5;
constexpr uint32_t kLogoRecords = 8;

constexpr std::array<uint32_t, kLogoWords> MakeLogo() {
  std::array<uint32_t, kLogoWords> w{};
  uint32_t i = 0;
  auto put = [&](std::initializer_list<uint32_t> words) {
    for (uint32_t v : words) w[i++] = v;
  };
  // EMR_HEADER: bounds in pixels, frame in 0.01 mm, signature, version, size, records, handles,
  // no description or palette, a 1024 x 768 device of 320 x 240 mm.
  // clang-format off
  put({EMR_HEADER, kHeaderWords * 4, 0, 0, 99, 49, 0, 0, 3125, 1563, ENHMETA_SIGNATURE, 0x10000,
       kLogoWords * 4, kLogoRecords, 2, 0, 0, 0, 1024, 768, 320, 240, 0, 0, 0, 320000, 240000});
  // clang-format on
  put({EMR_CREATEBRUSHINDIRECT, 24, 1, 0 /*BS_SOLID*/, 0x00C06020, 0});
  put({EMR_SELECTOBJECT, 12, 1});
  put({EMR_ELLIPSE, 24, 0, 0, 99, 49});
  put({EMR_RECTANGLE, 24, 30, 15, 69, 34});
  put({EMR_SELECTOBJECT, 12, 0x80000000 /*WHITE_BRUSH*/});
  put({EMR_DELETEOBJECT, 12, 1});
  put({EMR_EOF, 20, 0, 16, 20});
  return w;
}

constexpr std::array<uint32_t, kLogoWords> kLogo = MakeLogo();
static_assert(kLogo[kHeaderWords - 1] == 240000 && kLogo[kLogoWords - 1] == 20);

const ui::ModuleResource kResources[] = {
    {RT_DIALOG, "About", &kAboutTemplate, sizeof kAboutTemplate},
    {"EMFDATA", "QLOGOEMF", kLogo.data(), sizeof kLogo},
};

const ui::ModuleResourceTable kTable = {kResources, sizeof kResources / sizeof kResources[0]};

}  // namespace
}  // namespace norvex

namespace norvex::ui {
const ModuleResourceTable& ModuleResources() { return norvex::kTable; }
}  // namespace norvex::ui
