// Runs under Wine: Norvex.dll (beside this program) through the system's own video compression manager,
// and the setup call of the install tool, writing what they gave into a folder for the Linux side
// (tests/windows/) to compare with the Linux build.
//   wine_checks driver FRAMES-FOLDER OUTPUT-FOLDER   every FRAMES-FOLDER\NAME.qjpg (stream format NAME.fmt)
//   wine_checks copy_oem_inf INF-PATH OUTPUT-FOLDER   SetupCopyOEMInfA as Padrigo calls it
//   wine_checks avi OUTPUT-FOLDER FILE...   ExtractBitmapFromAviFile on each FILE (NAME.avi)
#include <windows.h>
#include <setupapi.h>
#include <vfw.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codec/norvex.h"
#include "tests/windows/peer_report.h"

namespace {

constexpr DWORD kQJPG = mmioFOURCC('Q', 'J', 'P', 'G');

bool ReadFileBytes(const std::string& path, std::vector<unsigned char>* bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bytes->clear();
  unsigned char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

bool WriteFileBytes(const std::string& path, const void* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

std::string ProgramFolder() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.find_last_of('\\') + 1);
}

// The names (without the extension) of the folder's files that end in extension, sorted.
std::vector<std::string> Names(const std::string& folder, const std::string& extension) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "\\*" + extension).c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      names.push_back(name.substr(0, name.size() - extension.size()));
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The Drivers32 entry through which ICOpen finds the QJPG decompressor.
bool RegisterDriver(const std::string& dll) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32", 0, nullptr, 0,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const LONG r = RegSetValueExA(key, "vidc.QJPG", 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                                static_cast<DWORD>(dll.size() + 1));
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

// The About box's resources in Norvex.dll, the logo made into a metafile by the system and played into a
// memory device context.
std::string Resources(const std::string& dll) {
  HMODULE module = LoadLibraryExA(dll.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  const bool dialog = FindResourceA(module, "About", RT_DIALOG) != nullptr;
  HRSRC logo = FindResourceA(module, "QLOGOEMF", "EMFDATA");
  const DWORD size = SizeofResource(module, logo);
  HENHMETAFILE emf = SetEnhMetaFileBits(size, static_cast<const BYTE*>(LockResource(LoadResource(module, logo))));
  ENHMETAHEADER header{};
  if (emf != nullptr) GetEnhMetaFileHeader(emf, sizeof header, &header);
  HDC dc = CreateCompatibleDC(nullptr);
  const RECT where{0, 0, 100, 50};
  const bool played = emf != nullptr && PlayEnhMetaFile(dc, emf, &where);
  DeleteDC(dc);
  if (emf != nullptr) DeleteEnhMetaFile(emf);
  if (module != nullptr) FreeLibrary(module);
  const long bounds[4] = {header.rclBounds.left, header.rclBounds.top, header.rclBounds.right, header.rclBounds.bottom};
  return peer_report::ResourcesLine(dialog, size, bounds, header.nBytes, header.nRecords, played);
}

// The user of the About box: waits for its window and presses its OK button.
DWORD WINAPI PressOk(LPVOID) {
  for (int i = 0; i < 400; ++i) {
    if (HWND box = FindWindowA(nullptr, "About QV_QJPG")) {
      Sleep(100);  // let it paint first
      SendMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
      return 0;
    }
    Sleep(25);
  }
  return 1;
}

// ICAbout with the system's dialog manager (Wine's null graphics driver: no display needed).
LRESULT AboutWithUser(HIC hic) {
  HANDLE user = CreateThread(nullptr, 0, PressOk, nullptr, 0, nullptr);
  const LRESULT r = ICAbout(hic, nullptr);
  WaitForSingleObject(user, INFINITE);
  CloseHandle(user);
  return r;
}

// Opens the driver through the registry, reports its answers and writes each frame's picture.
int Driver(const std::string& frames, const std::string& out) {
  if (!RegisterDriver(ProgramFolder() + "Norvex.dll")) {
    std::fprintf(stderr, "cannot register the driver\n");
    return 1;
  }
  HIC hic = ICOpen(ICTYPE_VIDEO, kQJPG, ICMODE_DECOMPRESS);
  if (hic == nullptr) {
    std::fprintf(stderr, "ICOpen of vidc.QJPG failed\n");
    return 1;
  }
  std::string report = Resources(ProgramFolder() + "Norvex.dll");
  ICINFO info{};
  const LRESULT got = ICGetInfo(hic, &info, sizeof info);
  report += peer_report::InfoLine(got, info);
  report += peer_report::InfoDriverLine(info);
  report += peer_report::QueriesLine(ICQueryAbout(hic), ICQueryConfigure(hic));
  report += peer_report::BoxesLine(AboutWithUser(hic), ICConfigure(hic, nullptr));

  for (const std::string& name : Names(frames, ".qjpg")) {
    std::vector<unsigned char> fmt, frame;
    BITMAPINFOHEADER in{};
    if (!ReadFileBytes(frames + "\\" + name + ".fmt", &fmt) || fmt.size() != sizeof in ||
        !ReadFileBytes(frames + "\\" + name + ".qjpg", &frame)) {
      report += name + " unreadable\n";
      continue;
    }
    std::memcpy(&in, fmt.data(), sizeof in);
    in.biSizeImage = static_cast<DWORD>(frame.size());
    BITMAPINFOHEADER outFormat{};
    const LRESULT format = ICDecompressGetFormat(hic, &in, &outFormat);
    const LRESULT query = ICDecompressQuery(hic, &in, &outFormat);
    const LRESULT begin = ICDecompressBegin(hic, &in, &outFormat);
    std::vector<unsigned char> picture(outFormat.biSizeImage, 0xCD);
    const LRESULT decompress = ICDecompress(hic, 0, &in, frame.data(), &outFormat, picture.data());
    const LRESULT end = ICDecompressEnd(hic);
    report += peer_report::FrameLine(name, format, query, begin, decompress, end, outFormat);
    if (!WriteFileBytes(out + "\\" + name + ".bgr", picture.data(), picture.size())) return 1;
  }
  report += peer_report::CloseLine(ICClose(hic));
  return WriteFileBytes(out + "\\driver.txt", report.data(), report.size()) ? 0 : 1;
}

// SetupCopyOEMInfA as the install tool calls it (no buffer, the size 260); then again with a buffer,
// which finds the copy and names it, and the copy is removed.
int CopyOemInf(const std::string& inf, const std::string& out) {
  SetLastError(0);
  const BOOL copied = SetupCopyOEMInfA(inf.c_str(), nullptr, SPOST_PATH, 0, nullptr, MAX_PATH, nullptr, nullptr);
  const DWORD error = GetLastError();
  char name[MAX_PATH] = "";
  char* part = nullptr;
  const BOOL named = SetupCopyOEMInfA(inf.c_str(), nullptr, SPOST_PATH, 0, name, MAX_PATH, nullptr, &part);
  const BOOL removed = named && part != nullptr && SetupUninstallOEMInfA(part, SUOI_FORCEDELETE, nullptr);
  char line[512];
  std::snprintf(line, sizeof line, "copy=%d error=%lu\nstored=%s removed=%d\n", copied ? 1 : 0, error,
                part != nullptr ? part : "", removed ? 1 : 0);
  return WriteFileBytes(out + "\\copy_oem_inf.txt", line, std::strlen(line)) ? 0 : 1;
}

// ExtractBitmapFromAviFile of Norvex.dll on one file, read through the system's AVI functions: the
// report into OUTPUT-FOLDER\NAME.txt, the picture into NAME.bgr.
int Avi(const std::string& out, const std::string& file) {
  std::string name = file.substr(file.find_last_of("\\/") + 1);
  name = name.substr(0, name.find_last_of('.'));
  std::string pixels;
  const std::string report =
      peer_report::AviReport<BITMAPINFOHEADER>(name, file.c_str(), ExtractBitmapFromAviFile, &pixels);
  if (!pixels.empty() && !WriteFileBytes(out + "\\" + name + ".bgr", pixels.data(), pixels.size())) return 1;
  return WriteFileBytes(out + "\\" + name + ".txt", report.data(), report.size()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "driver" && argc == 4) return Driver(argv[2], argv[3]);
  if (what == "copy_oem_inf" && argc == 4) return CopyOemInf(argv[2], argv[3]);
  if (what == "avi" && argc >= 3) {
    for (int i = 3; i < argc; ++i) {
      if (Avi(argv[2], argv[i]) != 0) return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "usage: wine_checks driver FRAMES OUT | copy_oem_inf INF OUT | avi OUT FILE...\n");
  return 2;
}
