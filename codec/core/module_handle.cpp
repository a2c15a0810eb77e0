/*
 * Stores the handle given at load in a global and always returns 1.
 */
#include "codec/core/module_handle.h"

namespace norvex {

HINSTANCE ModuleHandle = nullptr;

BOOL SaveModuleHandle(HINSTANCE hinst, DWORD_PTR, DWORD_PTR) {
  ModuleHandle = hinst;
  return 1;
}

}  // namespace norvex
