/*
 * Loads video codec driver libraries with dlopen and drives them through their exported
 * DriverProc. Each path is loaded once, sent DRV_LOAD and DRV_ENABLE, and kept in a map together
 * with a count of its open instances. Each ICOpenDriver call allocates a handle whose address also
 * serves as the HDRVR given to the driver, and stores the id that DRV_OPEN answered; ICSendMessage
 * passes both on every call. ICClose sends DRV_CLOSE, and when the count reaches zero it also
 * sends DRV_DISABLE and DRV_FREE and closes the library. One mutex guards the map and the counts.
 */
#include "platform/vfw/host/driver_manager.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <new>
#include <string>

namespace {

// One loaded driver library, shared by all its opens.
struct DriverLibrary {
  void* module = nullptr;
  DRIVERPROC proc = nullptr;
  int opens = 0;
};

std::mutex& LibraryLock() {
  static std::mutex lock;
  return lock;
}

std::map<std::string, DriverLibrary>& Libraries() {
  static std::map<std::string, DriverLibrary> libraries;
  return libraries;
}

// Messages to the library as a whole carry driver id 0 and no handle.
LRESULT SendToLibrary(const DriverLibrary& lib, UINT msg) { return lib.proc(0, nullptr, msg, 0, 0); }

void Unload(std::map<std::string, DriverLibrary>::iterator it) {
  SendToLibrary(it->second, DRV_DISABLE);
  SendToLibrary(it->second, DRV_FREE);
  dlclose(it->second.module);
  Libraries().erase(it);
}

}  // namespace

struct ICDriverHandle {
  std::string path;
  DRIVERPROC proc;
  DWORD_PTR driverId;  // what DRV_OPEN answered
};

HIC ICOpenDriver(const char* libraryPath, DWORD fccType, DWORD fccHandler, UINT mode) {
  if (libraryPath == nullptr) return nullptr;
  std::lock_guard<std::mutex> guard(LibraryLock());
  auto& libraries = Libraries();
  auto it = libraries.find(libraryPath);
  if (it == libraries.end()) {
    // RTLD_LOCAL keeps each library's symbols to itself, so several loaded drivers can each export
    // their own DriverProc.
    void* module = dlopen(libraryPath, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return nullptr;
    auto proc = reinterpret_cast<DRIVERPROC>(dlsym(module, "DriverProc"));
    if (proc == nullptr) {
      dlclose(module);
      return nullptr;
    }
    DriverLibrary lib{module, proc, 0};
    // A zero answer means failure. A failed DRV_ENABLE is still followed by DRV_FREE, because the
    // load had succeeded.
    if (SendToLibrary(lib, DRV_LOAD) == 0) {
      dlclose(module);
      return nullptr;
    }
    if (SendToLibrary(lib, DRV_ENABLE) == 0) {
      SendToLibrary(lib, DRV_FREE);
      dlclose(module);
      return nullptr;
    }
    it = libraries.emplace(libraryPath, lib).first;
  }
  // The map is keyed by the path string, so the same file named by a different path gets a second
  // entry.
  auto* hic = new (std::nothrow) ICDriverHandle{libraryPath, it->second.proc, 0};
  if (hic != nullptr) {
    ICOPEN open{};
    open.dwSize = sizeof open;
    open.fccType = fccType;
    open.fccHandler = fccHandler;
    open.dwVersion = ICVERSION;
    open.dwFlags = mode;
    // A driver id of zero means that the driver refused the open.
    const LRESULT id = hic->proc(0, reinterpret_cast<HDRVR>(hic), DRV_OPEN, 0, reinterpret_cast<LPARAM>(&open));
    if (id != 0) {
      hic->driverId = static_cast<DWORD_PTR>(id);
      it->second.opens++;
      return hic;
    }
    delete hic;
  }
  // A library that was loaded just now and whose first open failed is unloaded at once, so no map
  // entry is left with zero opens.
  if (it->second.opens == 0) Unload(it);
  return nullptr;
}

LRESULT ICClose(HIC hic) {
  if (hic == nullptr) return ICERR_BADHANDLE;
  std::lock_guard<std::mutex> guard(LibraryLock());
  // DRV_CLOSE goes out before any unloading, while the library's code is still mapped.
  hic->proc(hic->driverId, reinterpret_cast<HDRVR>(hic), DRV_CLOSE, 0, 0);
  auto it = Libraries().find(hic->path);
  if (it != Libraries().end() && --it->second.opens == 0) Unload(it);
  delete hic;
  return ICERR_OK;
}

LRESULT ICSendMessage(HIC hic, UINT msg, DWORD_PTR dw1, DWORD_PTR dw2) {
  if (hic == nullptr) return ICERR_BADHANDLE;
  return hic->proc(hic->driverId, reinterpret_cast<HDRVR>(hic), msg, static_cast<LPARAM>(dw1),
                   static_cast<LPARAM>(dw2));
}

LRESULT ICDecompress(HIC hic, DWORD dwFlags, LPBITMAPINFOHEADER lpbiFormat, LPVOID lpData, LPBITMAPINFOHEADER lpbi,
                     LPVOID lpBits) {
  ICDECOMPRESS icd{};
  icd.dwFlags = dwFlags;
  icd.lpbiInput = lpbiFormat;
  icd.lpInput = lpData;
  icd.lpbiOutput = lpbi;
  icd.lpOutput = lpBits;
  icd.ckid = 0;
  return ICSendMessage(hic, ICM_DECOMPRESS, reinterpret_cast<DWORD_PTR>(&icd), sizeof icd);
}
