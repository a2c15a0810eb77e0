/*
 * HandleEvent applies one event to the StartWindow it is given and returns the view's actions in
 * order. Start reopens the window, resets the exit code and focuses button 0. Once Exit has set
 * open to false, every other event is ignored. A click and Space both run the button's table entry
 * through ClickButton. A launch that fails queues an error box and then Exit with code 1. The
 * launch pointer must be set before any click or Space, because Start calls it unconditionally.
 */
#include "startmenu/start_window.h"

namespace norvex::startmenu {

namespace {

void Exit(StartWindow& window, int code, std::vector<Action>& actions) {
  window.open = false;
  window.exitCode = code;
  actions.push_back({ActionKind::Exit, code, {}});
}

void Start(StartWindow& window, const char* commandLine, std::vector<Action>& actions) {
  // A successful launch leaves the window open and queues nothing, so the menu stays up for
  // further clicks.
  if (window.launch(window.launchContext, commandLine)) return;
  // The run-time error box, then the program ends: no retry.
  actions.push_back({ActionKind::ShowError, 0, std::string("File not found: ") + commandLine});
  // Exit is queued after ShowError, so the view shows the modal box before it hides the window.
  Exit(window, 1, actions);
}

void ClickButton(StartWindow& window, int button, std::vector<Action>& actions) {
  switch (kButtons[button].click) {
    case Click::StartSetup:
      Start(window, kSetupCommand, actions);
      break;
    case Click::StartBrowser:
      Start(window, kBrowserCommand, actions);
      break;
    case Click::EndProgram:
      Exit(window, 0, actions);
      break;
  }
}

void MoveFocus(StartWindow& window, int button, std::vector<Action>& actions) {
  window.focus = button;
  actions.push_back({ActionKind::Focus, button, {}});
}

}  // namespace

std::vector<Action> HandleEvent(StartWindow& window, const Event& event) {
  std::vector<Action> actions;
  if (event.kind == EventKind::Start) {
    window.open = true;
    window.exitCode = 0;
    MoveFocus(window, 0, actions);  // tab index 0
    return actions;
  }
  // After Exit, a late click, key or close yields an empty list instead of a second Exit.
  if (!window.open) return actions;
  switch (event.kind) {
    case EventKind::Start:
      break;
    case EventKind::Click:
      // An index outside the table gives no action at all, not even a focus change.
      if (event.button < 0 || event.button >= kButtonCount) break;
      // A clicked button takes the focus, as a push button does.
      if (window.focus != event.button) MoveFocus(window, event.button, actions);
      ClickButton(window, event.button, actions);
      break;
    case EventKind::Tab:
      // The focus wraps around: from 2, (2 + 1) % 3 = 0.
      MoveFocus(window, (window.focus + 1) % kButtonCount, actions);
      break;
    case EventKind::ShiftTab:
      // Adding kButtonCount keeps the operand non-negative: from 0, (0 + 3 - 1) % 3 = 2.
      MoveFocus(window, (window.focus + kButtonCount - 1) % kButtonCount, actions);
      break;
    case EventKind::Space:
      ClickButton(window, window.focus, actions);
      break;
    case EventKind::Close:
      Exit(window, 0, actions);
      break;
  }
  return actions;
}

}  // namespace norvex::startmenu
