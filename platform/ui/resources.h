// A module's resources in the compiled form this platform layer reads: what a resource compiler
// would link into the module. The module that carries ModuleResources() defines it.
#pragma once

#include <cstddef>

#include "platform/win32.h"

namespace norvex::ui {

// A resource's type and name: an integer id (MAKEINTRESOURCEA) or a string, compared without case.
struct ModuleResource {
  LPCSTR type;
  LPCSTR name;
  const void* data;
  DWORD size;
};

struct ModuleResourceTable {
  const ModuleResource* entries;
  size_t count;
};

// The compiled form of a dialog template (resource type RT_DIALOG).
struct DialogControl {
  int id;
  LPCSTR className;  // "BUTTON", "STATIC", ...
  LPCSTR text;
  RECT rect;  // dialog units
};

struct DialogTemplate {
  LPCSTR title;
  RECT rect;  // dialog units
  const DialogControl* controls;
  int controlCount;
};

// Defined by the module: its resource table.
const ModuleResourceTable& ModuleResources();

}  // namespace norvex::ui
