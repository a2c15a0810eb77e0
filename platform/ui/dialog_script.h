// The headless dialog runner's user: what DialogBoxParamA delivers after WM_INITDIALOG and WM_PAINT,
// and what it saw. Tests script it; by default the user clicks the template's first control once.
#pragma once

#include <vector>

#include "platform/win32.h"

namespace norvex::ui {

struct UserInput {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// A click of a push button: WM_COMMAND with BN_CLICKED and the control's id.
inline UserInput Click(int controlId) { return {WM_COMMAND, MAKEWPARAM(static_cast<WORD>(controlId), BN_CLICKED), 0}; }
// The window's system menu command, such as SC_CLOSE.
inline UserInput SysCommand(WPARAM command) { return {WM_SYSCOMMAND, command, 0}; }

struct DialogScript {
  bool defaultPaintRect = true;  // the template's rectangle, one pixel a dialog unit
  RECT paintRect{};
  bool defaultInput = true;  // one click of the first control
  std::vector<UserInput> inputs;
};

struct DeliveredMessage {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  INT_PTR result;  // what the dialog procedure returned
};

// What the last DialogBoxParamA run saw. A script that runs out before EndDialog ends the box with 0.
struct DialogTranscript {
  bool created = false;
  std::vector<DeliveredMessage> messages;
  std::vector<RECT> paintRects;      // rcPaint of every BeginPaint
  std::vector<RECT> playedRects;     // the rectangle of every PlayEnhMetaFile that played
  std::vector<RECT> metafileFrames;  // rclBounds of every metafile played
  int openPaints = 0;                // BeginPaint without EndPaint when the box ended
  bool ended = false;                // EndDialog was called
  INT_PTR result = 0;
};

void SetDialogScript(const DialogScript& script);
void ResetDialogScript();
const DialogTranscript& LastDialogTranscript();
// Metafiles made by SetEnhMetaFileBits and not yet deleted.
int LiveEnhMetaFiles();

}  // namespace norvex::ui
