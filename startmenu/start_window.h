// The start window's logic, apart from the window system: what each button and key does, what is
// started and when the program ends. The view feeds it events and carries out the actions it returns.
#pragma once

#include <string>
#include <vector>

namespace norvex::startmenu {

inline constexpr char kCaption[] = "Tarvik WEB CAMERA DRIVER";
inline constexpr int kClientWidth = 599;   // 8985 twips
inline constexpr int kClientHeight = 461;  // 6915 twips
inline constexpr int kPictureWidth = 600;
inline constexpr int kPictureHeight = 450;
inline constexpr int kWindowLeft = 4;  // 60, 375 twips from the screen's top-left
inline constexpr int kWindowTop = 25;

inline constexpr char kSetupCommand[] = "Driver\\setup.exe";
inline constexpr char kBrowserCommand[] = "explorer .";

enum class Click { StartSetup, StartBrowser, EndProgram };

struct ButtonLayout {
  const char* name;
  const char* caption;
  int left, top, width, height;  // pixels, client coordinates
  int tabIndex;
  Click click;
};

// In tab order: a button's place in this table is its tab index.
inline constexpr int kButtonCount = 3;
inline constexpr ButtonLayout kButtons[kButtonCount] = {
    {"Command1", "Install Driver", 472, 160, 97, 33, 0, Click::StartSetup},
    {"Command2", "Brower CD", 472, 216, 97, 33, 1, Click::StartBrowser},
    {"Command3", "Exit", 472, 272, 97, 33, 2, Click::EndProgram},
};

enum class EventKind {
  Start,     // the window has been created and shown
  Click,     // a button was clicked (button = its index)
  Tab,       // Tab key
  ShiftTab,  // Shift+Tab
  Space,     // space bar on the focused button
  Close,     // the window's frame asked it to close
};

struct Event {
  EventKind kind;
  int button = 0;
};

enum class ActionKind {
  Focus,      // value: index of the button that takes the focus
  ShowError,  // text: the message of the run-time error box (modal; the next action follows it)
  Exit,       // value: the program's exit code; the window closes
};

struct Action {
  ActionKind kind;
  int value = 0;
  std::string text;
  bool operator==(const Action&) const = default;
};

// Starts a command line without waiting for it; false when the program could not be started.
using Launcher = bool (*)(void* context, const char* commandLine);

struct StartWindow {
  Launcher launch = nullptr;
  void* launchContext = nullptr;
  bool open = false;
  int focus = 0;
  int exitCode = 0;
};

// Applies one event and returns what the view must do, in order. Events after Exit do nothing.
std::vector<Action> HandleEvent(StartWindow& window, const Event& event);

}  // namespace norvex::startmenu
