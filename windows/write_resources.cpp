// Build-machine program of the Windows build: writes the library's resource table (dialog templates and
// data resources) as a resource script for the resource compiler, each data resource in a file beside it.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ui/resources.h"

namespace {

// Styles written into every DIALOG statement of the script.
constexpr unsigned long kDialogStyle =
    0x80000000UL | 0x00C00000UL | 0x00080000UL | 0x80UL;        // popup, caption, system menu, modal frame
constexpr unsigned long kChildStyle = 0x50000000UL;             // child, visible
constexpr unsigned long kDefaultButton = 0x00010000UL | 0x1UL;  // tab stop, default push button

// Embedded quotes are doubled as the resource compiler expects, so a"b becomes "a""b".
std::string Quoted(const char* text) {
  std::string s = "\"";
  for (const char* p = text; *p != '\0'; ++p) s += *p == '"' ? std::string("\"\"") : std::string(1, *p);
  return s + "\"";
}

std::string Name(LPCSTR id) {
  // Integer identifiers are written as decimal numbers, string names as they are.
  return IS_INTRESOURCE(id) ? std::to_string(reinterpret_cast<UINT_PTR>(id)) : std::string(id);
}

void WriteDialog(std::FILE* rc, LPCSTR name, const norvex::ui::DialogTemplate& t) {
  const RECT& r = t.rect;
  // The template holds corner rectangles, while the script wants x, y, width and height: left 10,
  // top 20, right 110, bottom 70 give 10, 20, 100, 50.
  std::fprintf(rc, "%s DIALOG %ld, %ld, %ld, %ld\nSTYLE 0x%08lX\nCAPTION %s\nBEGIN\n", Name(name).c_str(),
               static_cast<long>(r.left), static_cast<long>(r.top), static_cast<long>(r.right - r.left),
               static_cast<long>(r.bottom - r.top), kDialogStyle, Quoted(t.title).c_str());
  for (int i = 0; i < t.controlCount; ++i) {
    const norvex::ui::DialogControl& c = t.controls[i];
    unsigned long style = kChildStyle;
    // Every BUTTON control becomes a default push button with a tab stop.
    if (std::strcmp(c.className, "BUTTON") == 0) style |= kDefaultButton;
    std::fprintf(rc, "  CONTROL %s, %d, %s, 0x%08lX, %ld, %ld, %ld, %ld\n", Quoted(c.text).c_str(), c.id,
                 Quoted(c.className).c_str(), style, static_cast<long>(c.rect.left), static_cast<long>(c.rect.top),
                 static_cast<long>(c.rect.right - c.rect.left), static_cast<long>(c.rect.bottom - c.rect.top));
  }
  std::fprintf(rc, "END\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_resources OUTPUT-FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::FILE* rc = std::fopen((folder + "/norvex.rc").c_str(), "w");
  if (rc == nullptr) return 1;
  const norvex::ui::ModuleResourceTable& table = norvex::ui::ModuleResources();
  for (size_t i = 0; i < table.count; ++i) {
    const norvex::ui::ModuleResource& res = table.entries[i];
    // Dialog entries become script text; every other entry is written to a data file that the
    // script names.
    if (res.type == RT_DIALOG) {
      WriteDialog(rc, res.name, *static_cast<const norvex::ui::DialogTemplate*>(res.data));
      continue;
    }
    std::string file = Name(res.name);
    // The file name is the lowercased resource name plus .bin, e.g. QLOGOEMF becomes qlogoemf.bin.
    for (char& ch : file) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    file += ".bin";
    std::FILE* f = std::fopen((folder + "/" + file).c_str(), "wb");
    // Any failure to open, write or close a data file ends the program with status 1.
    if (f == nullptr || std::fwrite(res.data, 1, res.size, f) != res.size || std::fclose(f) != 0) return 1;
    std::fprintf(rc, "%s %s \"%s\"\n", Name(res.name).c_str(), Name(res.type).c_str(), file.c_str());
  }
  return std::fclose(rc) == 0 ? 0 : 1;
}
