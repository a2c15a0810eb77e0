// The start window's logic: events in, actions out, program starts through a fake launcher.
#include "startmenu/start_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace norvex::startmenu;

// Records every command line the window asks to start; fail makes each start report failure.
struct FakeLauncher {
  bool fail = false;
  std::vector<std::string> starts;
};

// Fits the window's launch hook: context is whatever launchContext holds, here a FakeLauncher, and
// the result says whether the start succeeded.
bool FakeStart(void* context, const char* commandLine) {
  auto* launcher = static_cast<FakeLauncher*>(context);
  launcher->starts.push_back(commandLine);
  return !launcher->fail;
}

const Event kStart{EventKind::Start};
const Event kTab{EventKind::Tab};
const Event kShiftTab{EventKind::ShiftTab};
const Event kSpace{EventKind::Space};
const Event kClose{EventKind::Close};
// Button indices follow the cases below: 0 Install Driver, 1 Brower CD, 2 Exit.
Event Clicked(int button) { return {EventKind::Click, button}; }

// Focus and Exit carry their number in the same field, the button index or the exit code;
// ShowError carries only its text.
Action Focus(int button) { return {ActionKind::Focus, button, {}}; }
Action Error(const std::string& text) { return {ActionKind::ShowError, 0, text}; }
Action Exit(int code) { return {ActionKind::Exit, code, {}}; }

const std::string kSetup = "Driver\\setup.exe";
const std::string kBrowser = "explorer .";

// One scripted run: the events fed in order, whether every launch fails, and the expected actions,
// launches, final open state and exit code.
struct Case {
  const char* name;
  std::vector<Event> events;
  bool launchFails;
  std::vector<Action> actions;
  std::vector<std::string> starts;
  bool stillOpen;
  int exitCode;
};

// clang-format off
const Case kCases[] = {
    // name, events, launcher fails, actions, starts, still open, exit code
    {"start focuses Install Driver", {kStart}, false, {Focus(0)}, {}, true, 0},
    {"space starts setup", {kStart, kSpace}, false, {Focus(0)}, {kSetup}, true, 0},
    {"tab space opens the browser", {kStart, kTab, kSpace}, false, {Focus(0), Focus(1)}, {kBrowser}, true, 0},
    {"tab tab space exits", {kStart, kTab, kTab, kSpace}, false, {Focus(0), Focus(1), Focus(2), Exit(0)}, {}, false, 0},
    {"tab wraps and shift tab goes back", {kStart, kTab, kTab, kTab, kShiftTab, kShiftTab}, false,
     {Focus(0), Focus(1), Focus(2), Focus(0), Focus(2), Focus(1)}, {}, true, 0},
    {"two clicks on Brower CD start two browsers", {kStart, Clicked(1), Clicked(1)}, false,
     {Focus(0), Focus(1)}, {kBrowser, kBrowser}, true, 0},
    {"each click on Install Driver starts setup", {kStart, Clicked(0), Clicked(0), kSpace}, false,
     {Focus(0)}, {kSetup, kSetup, kSetup}, true, 0},
    {"a click moves the focus", {kStart, Clicked(1), kTab, kSpace}, false,
     {Focus(0), Focus(1), Focus(2), Exit(0)}, {kBrowser}, false, 0},
    {"Exit ends at once", {kStart, Clicked(2)}, false, {Focus(0), Focus(2), Exit(0)}, {}, false, 0},
    {"closing the window ends, nothing started", {kStart, kClose}, false, {Focus(0), Exit(0)}, {}, false, 0},
    {"failed setup start: error then exit 1", {kStart, kSpace}, true,
     {Focus(0), Error("File not found: Driver\\setup.exe"), Exit(1)}, {kSetup}, false, 1},
    {"failed browser start: error then exit 1", {kStart, Clicked(1)}, true,
     {Focus(0), Focus(1), Error("File not found: explorer ."), Exit(1)}, {kBrowser}, false, 1},
    {"nothing happens after the end", {kStart, kClose, kSpace, Clicked(0), kTab, kClose}, false,
     {Focus(0), Exit(0)}, {}, false, 0},
    {"nothing after a failed start", {kStart, kSpace, kSpace, Clicked(1)}, true,
     {Focus(0), Error("File not found: Driver\\setup.exe"), Exit(1)}, {kSetup}, false, 1},
};
// clang-format on

TEST(StartWindow, EventsGiveTheirActions) {
  // Rules shown by the table: Start focuses button 0, Tab and Shift+Tab cycle through three
  // buttons with wrap, and Space activates the focused one. A click activates its button, giving a
  // Focus action only when focus moves, and Close exits with 0. A failed start shows "File not
  // found: " plus the command line and exits with 1, and after an exit every event gives nothing.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeLauncher launcher;
    launcher.fail = c.launchFails;
    // Each case gets a fresh window and launcher, so no state carries over.
    StartWindow window;
    window.launch = FakeStart;
    window.launchContext = &launcher;
    std::vector<Action> actions;
    for (const Event& event : c.events) {
      // Actions from all events are joined in order, so each case checks the whole sequence.
      for (Action& action : HandleEvent(window, event)) actions.push_back(std::move(action));
    }
    EXPECT_EQ(actions, c.actions);
    EXPECT_EQ(launcher.starts, c.starts);
    EXPECT_EQ(window.open, c.stillOpen);
    EXPECT_EQ(window.exitCode, c.exitCode);
  }
}

}  // namespace
