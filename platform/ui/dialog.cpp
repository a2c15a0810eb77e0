// The headless modal dialog: DialogBoxParamA runs the dialog procedure with WM_INITDIALOG, one
// WM_PAINT and then the scripted user input, until EndDialog or the end of the script.
#include <mutex>
#include <vector>

#include "platform/ui/dialog_script.h"
#include "platform/ui/dialog_state.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui.h"

// The paint context handed out by BeginPaint; owner lets RecordPlay find the dialog that a
// metafile was played into and check that it is still running.
struct HDC__ {
  HWND owner;
};

// A window lives on DialogBoxParamA's stack for the length of one run, and a handle counts as live
// only while its address is in Running(); EndDialog, BeginPaint and EndPaint refuse any other
// handle.
struct HWND__ {
  const norvex::ui::DialogTemplate* tmpl;
  HDC__ dc;
  RECT paintRect;
  // Only EndDialog sets ended and result; the delivery loop checks ended before each message.
  bool ended;
  INT_PTR result;
};

namespace {

using namespace norvex::ui;

// Recursive because the dialog procedure runs under DialogBoxParamA's lock and calls back into
// EndDialog, BeginPaint, EndPaint and RecordPlay on the same thread, and each of these takes the
// lock again.
std::recursive_mutex& Lock() {
  static std::recursive_mutex lock;
  return lock;
}
DialogScript& Script() {
  static DialogScript script;
  return script;
}
DialogTranscript& Transcript() {
  static DialogTranscript transcript;
  return transcript;
}
// Dialogs being run (a dialog procedure may open another one).
std::vector<HWND>& Running() {
  static std::vector<HWND> running;
  return running;
}

// A linear search; the vector holds one entry per nested dialog.
bool IsRunning(HWND hwnd) {
  for (HWND h : Running()) {
    if (h == hwnd) return true;
  }
  return false;
}

}  // namespace

namespace norvex::ui {

void SetDialogScript(const DialogScript& script) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Script() = script;
}

void ResetDialogScript() { SetDialogScript(DialogScript{}); }

const DialogTranscript& LastDialogTranscript() { return Transcript(); }

bool RecordPlay(HDC hdc, const RECT& rect, const RECTL& bounds) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  // A metafile played into the context of a dialog that has returned is not recorded, and
  // PlayEnhMetaFile reports FALSE.
  if (!IsRunning(hdc->owner)) return false;
  Transcript().playedRects.push_back(rect);
  Transcript().metafileFrames.push_back(bounds);
  return true;
}

}  // namespace norvex::ui

extern "C" INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND /*hWndParent*/,
                                          DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  // The transcript is cleared at the start of every run, including a nested one.
  Transcript() = DialogTranscript{};
  HRSRC res = FindResourceA(hInstance, lpTemplateName, RT_DIALOG);
  // The resource must be exactly one DialogTemplate in size. A missing template, a null procedure
  // or any other size returns -1 before the window is made, so created stays false.
  if (res == nullptr || lpDialogFunc == nullptr || SizeofResource(hInstance, res) != sizeof(DialogTemplate)) {
    return -1;
  }
  const auto* tmpl = static_cast<const DialogTemplate*>(LockResource(LoadResource(hInstance, res)));
  if (tmpl == nullptr) return -1;

  // Copied, so a procedure that calls SetDialogScript during the run does not change this run's
  // input.
  const DialogScript script = Script();
  // With defaultPaintRect the template's rectangle is used unscaled, so a template of
  // {0,0,200,100} dialog units paints a 200 by 100 pixel rectangle.
  HWND__ window{tmpl, {nullptr}, script.defaultPaintRect ? tmpl->rect : script.paintRect, false, 0};
  window.dc.owner = &window;
  Running().push_back(&window);
  Transcript().created = true;

  std::vector<UserInput> queue;
  queue.push_back({WM_INITDIALOG, 0, dwInitParam});
  queue.push_back({WM_PAINT, 0, 0});
  if (script.defaultInput) {
    // A template with no controls gets no click; its box runs out of input and ends with 0.
    if (tmpl->controlCount > 0) queue.push_back(Click(tmpl->controls[0].id));
  } else {
    queue.insert(queue.end(), script.inputs.begin(), script.inputs.end());
  }
  for (const UserInput& in : queue) {
    // No message is delivered after EndDialog, so a procedure that ends the box in WM_INITDIALOG
    // never sees WM_PAINT.
    if (window.ended) break;
    const INT_PTR r = lpDialogFunc(&window, in.msg, in.wParam, in.lParam);
    Transcript().messages.push_back({in.msg, in.wParam, in.lParam, r});
  }
  // A nested run pops its own window before it returns into the outer procedure, so the last entry
  // here is this window.
  Running().pop_back();
  DialogTranscript& t = Transcript();
  t.ended = window.ended;
  // A box whose input ran out before EndDialog ends with 0.
  t.result = window.ended ? window.result : 0;
  return t.result;
}

extern "C" BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  // A second EndDialog on the same box returns FALSE and keeps the first result.
  if (!IsRunning(hDlg) || hDlg->ended) return FALSE;
  hDlg->ended = true;
  hDlg->result = nResult;
  return TRUE;
}

extern "C" HDC WINAPI BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (!IsRunning(hWnd) || lpPaint == nullptr) return nullptr;
  *lpPaint = PAINTSTRUCT{};
  lpPaint->hdc = &hWnd->dc;
  lpPaint->rcPaint = hWnd->paintRect;
  Transcript().paintRects.push_back(hWnd->paintRect);
  // openPaints counts BeginPaint calls minus matching EndPaint calls; 0 after the run means that
  // every paint was closed.
  Transcript().openPaints++;
  return lpPaint->hdc;
}

extern "C" BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  // EndPaint accepts only the PAINTSTRUCT that BeginPaint filled for this window, checked through
  // its hdc.
  if (!IsRunning(hWnd) || lpPaint == nullptr || lpPaint->hdc != &hWnd->dc) return FALSE;
  Transcript().openPaints--;
  return TRUE;
}
