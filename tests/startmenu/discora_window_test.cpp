// The real Discora on a virtual X server (Xvfb), driven with xdotool: the window, its picture and
// buttons on screen, the program starts of clicks and keys, and the ways the program ends.
#include <gtest/gtest.h>

#ifdef DISCORA_PATH

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "startmenu/start_window.h"
#include "tests/startmenu/child_process.h"

namespace {

namespace fs = std::filesystem;
using namespace norvex::startmenu;
using startmenu_test::ChildProcess;
using startmenu_test::EnvironmentWith;
using startmenu_test::FindInPath;
using startmenu_test::PollUntil;
using startmenu_test::RunTool;
using startmenu_test::Seconds;

// Generous: the sanitizer build and a busy machine are slow to start a program.
const Seconds kWait(30);

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// A binary PPM (P6, maxval 255), as ImageMagick writes it.
bool ParsePpm(const std::string& data, Picture* picture) {
  *picture = Picture();
  std::istringstream in(data);
  std::string magic;
  int maxval = 0;
  in >> magic >> picture->width >> picture->height >> maxval;
  if (magic != "P6" || maxval != 255 || picture->width <= 0 || picture->height <= 0) {
    *picture = Picture();
    return false;
  }
  in.get();
  size_t size = static_cast<size_t>(picture->width) * picture->height * 3;
  size_t start = static_cast<size_t>(in.tellg());
  if (!in || data.size() < start + size) {
    *picture = Picture();
    return false;
  }
  picture->rgb.assign(data.begin() + start, data.begin() + start + size);
  return true;
}

bool Near(const unsigned char* a, const unsigned char* b) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(a[c] - b[c]) > 2) return false;  // the same decoder on both sides; 2 for safety
  }
  return true;
}

class DiscoraWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import", "convert"}) {
      std::string path = FindInPath(tool);
      if (path.empty()) GTEST_SKIP() << tool << " is not installed (make deps installs it)";
      tools_[tool] = path;
    }
    char pattern[] = "/tmp/discora-x-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "bin");
    StartXServer();
  }

  void TearDown() override {
    discora_.Stop();
    xvfb_.Stop();
    if (HasFailure()) {
      std::cerr << "--- Discora's output:\n" << Read("discora.log") << "--- Xvfb's output:\n" << Read("xvfb.log");
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Xvfb picks a free display and writes its number to the descriptor once it takes clients.
  void StartXServer() {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    bool started = xvfb_.Start({tools_["Xvfb"], "-displayfd", std::to_string(fds[1]), "-screen", "0", "800x600x24",
                                "-nolisten", "tcp", "-noreset"},
                               EnvironmentWith({}), "", (dir_ / "xvfb.log").string());
    close(fds[1]);
    std::string number;
    if (started) {
      PollUntil(
          [&] {
            pollfd p{fds[0], POLLIN, 0};
            char c;
            while (poll(&p, 1, 0) > 0 && read(fds[0], &c, 1) == 1) {
              if (c == '\n') return true;
              number += c;
            }
            return !xvfb_.Running();
          },
          kWait);
    }
    close(fds[0]);
    ASSERT_TRUE(started && !number.empty()) << "Xvfb did not start";
    display_ = ":" + number;
  }

  std::vector<std::string> Env() {
    const char* path = std::getenv("PATH");
    return EnvironmentWith(
        {"DISPLAY=" + display_, "PATH=" + (dir_ / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")});
  }

  // Stubs of the two programs the window starts; each start adds a line to starts.log.
  void WriteStubs(bool withSetup) {
    if (withSetup) {
      fs::create_directories(dir_ / "Driver");
      Script("Driver/setup.exe", "echo setup >> starts.log");
    }
    Script("bin/xdg-open", "echo \"browse $*\" >> starts.log");
  }

  void Script(const std::string& path, const std::string& body) {
    std::ofstream(dir_ / path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(dir_ / path, fs::perms(0755));
  }

  std::string Read(const std::string& path) {
    std::ifstream in(dir_ / path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  startmenu_test::ToolResult Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), tools_["xdotool"]);
    return RunTool(args, Env(), kWait);
  }

  // The first visible window whose name is exactly `name`, or "" once the timeout has passed.
  std::string FindWindow(const std::string& name) {
    std::string id;
    PollUntil(
        [&] {
          auto found = Xdotool({"search", "--onlyvisible", "--name", "^" + name + "$"});
          std::istringstream(found.out) >> id;
          return !id.empty() || !discora_.Running();
        },
        kWait);
    return id;
  }

  // Starts Discora in the scratch folder and waits for its window.
  void StartDiscora(bool withSetup) {
    WriteStubs(withSetup);
    ASSERT_TRUE(discora_.Start({DISCORA_PATH}, Env(), dir_.string(), (dir_ / "discora.log").string()));
    window_ = FindWindow(kCaption);
    ASSERT_FALSE(window_.empty()) << "no window named " << kCaption;
    Focus(window_);
  }

  void Focus(const std::string& window) {
    ASSERT_TRUE(PollUntil(
        [&] {
          Xdotool({"windowfocus", window});
          return Xdotool({"getwindowfocus"}).out.find(window) != std::string::npos;
        },
        kWait))
        << "window " << window << " never got the focus";
  }

  void Key(const std::string& key) { ASSERT_EQ(Xdotool({"key", key}).exitCode, 0); }

  void ClickButton(int index) {
    const ButtonLayout& b = kButtons[index];
    ASSERT_EQ(Xdotool({"mousemove", "--window", window_, std::to_string(b.left + b.width / 2),
                       std::to_string(b.top + b.height / 2), "click", "1"})
                  .exitCode,
              0);
  }

  // Waits until starts.log holds exactly these lines.
  void ExpectStarts(const std::string& lines) {
    EXPECT_TRUE(PollUntil([&] { return Read("starts.log") == lines; }, kWait)) << "starts.log:\n"
                                                                               << Read("starts.log") << "expected:\n"
                                                                               << lines;
  }

  void ExpectExit(int code) {
    int exitCode = -1;
    ASSERT_TRUE(discora_.WaitExit(kWait, &exitCode)) << "Discora did not end";
    EXPECT_EQ(exitCode, code);
  }

  // The window's pixels, or an empty picture.
  Picture Screenshot() {
    Picture shot;
    ParsePpm(RunTool({tools_["import"], "-silent", "-window", window_, "-depth", "8", "ppm:-"}, Env(), kWait).out,
             &shot);
    return shot;
  }

  // Asks the window to close as its frame's close box does (WM_DELETE_WINDOW).
  void CloseByFrame() {
    Display* display = XOpenDisplay(display_.c_str());
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window_);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(display);
  }

  // Width x height of every image in the window's _NET_WM_ICON.
  std::multiset<std::pair<long, long>> IconSizes() {
    std::multiset<std::pair<long, long>> sizes;
    Display* display = XOpenDisplay(display_.c_str());
    if (display == nullptr) return sizes;
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, std::stoul(window_), XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
      const long* words = reinterpret_cast<const long*>(data);
      for (unsigned long i = 0; i + 2 <= count; i += 2 + words[i] * words[i + 1]) {
        sizes.insert({words[i], words[i + 1]});
      }
    }
    if (data != nullptr) XFree(data);
    XCloseDisplay(display);
    return sizes;
  }

  std::map<std::string, std::string> tools_;
  fs::path dir_;
  std::string display_;
  std::string window_;
  ChildProcess xvfb_;
  ChildProcess discora_;
};

TEST_F(DiscoraWindow, ShowsThePictureAndTheButtonsInTheirPlaces) {
  StartDiscora(true);
  std::string geometry = Xdotool({"getwindowgeometry", window_}).out;
  EXPECT_NE(geometry.find("Geometry: 599x461"), std::string::npos) << geometry;

  Picture art;
  auto decoded = RunTool(
      {tools_["convert"], std::string(NORVEX_SOURCE_DIR) + "/startmenu/art/background.jpg", "-depth", "8", "ppm:-"},
      Env(), kWait);
  ASSERT_TRUE(ParsePpm(decoded.out, &art));
  ASSERT_EQ(art.width, kPictureWidth);
  ASSERT_EQ(art.height, kPictureHeight);

  // Drawn once the window has been exposed: the picture's corner shows up first.
  Picture shot;
  ASSERT_TRUE(PollUntil(
      [&] {
        shot = Screenshot();
        return shot.width == kClientWidth && shot.height == kClientHeight && Near(shot.At(0, 0), art.At(0, 0)) &&
               Near(shot.At(kClientWidth - 1, kPictureHeight - 1), art.At(kClientWidth - 1, kPictureHeight - 1));
      },
      kWait))
      << "the picture never showed";

  auto inButton = [](int x, int y) {
    for (const ButtonLayout& b : kButtons) {
      if (x >= b.left && x < b.left + b.width && y >= b.top && y < b.top + b.height) return &b - kButtons;
    }
    return static_cast<long>(-1);
  };
  // Everywhere outside the buttons the picture shows unscaled from 0, 0; below it one plain colour.
  int wrong = 0;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kClientWidth; ++x) wrong += inButton(x, y) < 0 && !Near(shot.At(x, y), art.At(x, y));
  }
  EXPECT_EQ(wrong, 0) << "picture pixels not shown as they are";
  for (int y = kPictureHeight; y < kClientHeight; ++y) {
    for (int x = 0; x < kClientWidth; ++x) wrong += !Near(shot.At(x, y), shot.At(0, kClientHeight - 1));
  }
  EXPECT_EQ(wrong, 0) << "the strip below the picture is not one colour";
  // Each button covers its rectangle, and its edges lie on the rectangle's.
  for (const ButtonLayout& b : kButtons) {
    SCOPED_TRACE(b.caption);
    int covered = 0, edge = 0, edgeCovered = 0;
    for (int y = b.top; y < b.top + b.height; ++y) {
      for (int x = b.left; x < b.left + b.width; ++x) {
        bool differs = !Near(shot.At(x, y), art.At(x, y));
        covered += differs;
        if (x == b.left || y == b.top || x == b.left + b.width - 1 || y == b.top + b.height - 1) {
          ++edge;
          edgeCovered += differs;
        }
      }
    }
    EXPECT_GT(covered, b.width * b.height * 9 / 10);
    EXPECT_GT(edgeCovered, edge * 9 / 10);
  }

  // The icon's images at their sizes.
  auto sizes = IconSizes();
  EXPECT_EQ(sizes.count({48, 48}), 1u);
  EXPECT_EQ(sizes.count({32, 32}), 3u);
  EXPECT_EQ(sizes.count({16, 16}), 3u);

  CloseByFrame();
  ExpectExit(0);
  EXPECT_EQ(Read("starts.log"), "");
}

TEST_F(DiscoraWindow, KeysAndClicksStartProgramsAndTheWindowStays) {
  StartDiscora(true);
  Key("space");  // the focus starts on Install Driver
  ExpectStarts("setup\n");
  Key("Tab");
  Key("space");
  ExpectStarts("setup\nbrowse .\n");
  ClickButton(0);
  ExpectStarts("setup\nbrowse .\nsetup\n");
  ClickButton(1);
  ClickButton(1);
  ExpectStarts("setup\nbrowse .\nsetup\nbrowse .\nbrowse .\n");
  EXPECT_TRUE(discora_.Running());
  Key("Escape");  // does not close the window: the next key still reaches it
  Key("space");
  ExpectStarts("setup\nbrowse .\nsetup\nbrowse .\nbrowse .\nbrowse .\n");
  Key("Tab");  // from the clicked Brower CD to Exit
  Key("space");
  ExpectExit(0);
  EXPECT_EQ(Read("starts.log"), "setup\nbrowse .\nsetup\nbrowse .\nbrowse .\nbrowse .\n");
}

TEST_F(DiscoraWindow, ExitButtonEndsTheProgram) {
  StartDiscora(true);
  ClickButton(2);
  ExpectExit(0);
  EXPECT_EQ(Read("starts.log"), "");
}

TEST_F(DiscoraWindow, WithoutDriverFolderInstallShowsTheErrorAndEnds) {
  StartDiscora(false);
  ClickButton(0);
  std::string box = FindWindow("Discora");
  ASSERT_FALSE(box.empty()) << "no error box";
  EXPECT_TRUE(discora_.Running());  // the box waits for its user
  Focus(box);
  Key("Return");
  ExpectExit(1);
}

}  // namespace

#else

TEST(DiscoraWindow, NeedsTheBuiltProgram) { GTEST_SKIP() << "Discora was not built (FLTK or Xlib missing)"; }

#endif
