// Shared between the dialog runner and the metafile player of the headless layer.
#pragma once

#include "platform/win32.h"

namespace norvex::ui {
// Notes a metafile played into a live dialog's paint context; false when hdc is not one.
bool RecordPlay(HDC hdc, const RECT& rect, const RECTL& bounds);
}  // namespace norvex::ui
