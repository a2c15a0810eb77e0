#include "startmenu/form1_view.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_JPEG_Image.H>
#include <FL/Fl_PNG_Image.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

#include <memory>
#include <vector>

#include "platform/shell/shell.h"
#include "startmenu/artwork.h"
#include "startmenu/start_window.h"

namespace norvex::startmenu {

namespace {

// The icon's seven images, from the largest.
constexpr const char* kIconFiles[] = {
    "icon-48-32bit.png", "icon-32-32bit.png", "icon-16-32bit.png", "icon-32-8bit.png",
    "icon-16-8bit.png",  "icon-32-4bit.png",  "icon-16-4bit.png",
};

bool ShellStart(void*, const char* commandLine) { return Shell(commandLine, vbMinimizedFocus) != 0; }

// The background picture, drawn unscaled with its top-left corner at the box's.
class Picture : public Fl_Box {
 public:
  using Fl_Box::Fl_Box;
  void draw() override {
    if (image() != nullptr) image()->draw(x(), y());
  }
};

class Form1;

// A push button whose keys go to the window, and which holds the keyboard focus only when the
// start window's logic gives it to it, so FLTK's own navigation never moves the focus alone.
class FormButton : public Fl_Button {
 public:
  FormButton(Form1* form, int index);
  int handle(int event) override;

 private:
  Form1* form_;
  int index_;
};

class Form1 : public Fl_Window {
 public:
  Form1() : Fl_Window(kWindowLeft, kWindowTop, kClientWidth, kClientHeight, kCaption) {
    state_.launch = ShellStart;
    const ArtFile* jpeg = FindArt("background.jpg");
    if (jpeg != nullptr) background_ = std::make_unique<Fl_JPEG_Image>("background.jpg", jpeg->data);
    auto* picture = new Picture(0, 0, kPictureWidth, kPictureHeight);
    if (background_ && background_->w() > 0) picture->image(background_.get());
    for (int i = 0; i < kButtonCount; ++i) buttons_[i] = new FormButton(this, i);
    end();
    callback(OnClose);

    std::vector<const Fl_RGB_Image*> icons;
    for (const char* name : kIconFiles) {
      const ArtFile* file = FindArt(name);
      if (file == nullptr) continue;
      auto image = std::make_unique<Fl_PNG_Image>(name, file->data, static_cast<int>(file->size));
      if (image->w() > 0) icons.push_back(iconImages_.emplace_back(std::move(image)).get());
    }
    if (!icons.empty()) this->icons(icons.data(), static_cast<int>(icons.size()));
  }

  const StartWindow& state() const { return state_; }

  void Dispatch(const Event& event) {
    for (const Action& action : HandleEvent(state_, event)) {
      switch (action.kind) {
        case ActionKind::Focus:
          buttons_[action.value]->take_focus();
          break;
        case ActionKind::ShowError:
          fl_alert("%s", action.text.c_str());
          break;
        case ActionKind::Exit:
          hide();
          break;  // the message loop ends with the last window
      }
    }
  }

  int handle(int event) override {
    if (event == FL_KEYBOARD) {
      switch (Fl::event_key()) {
        case FL_Tab:
          Dispatch({Fl::event_shift() ? EventKind::ShiftTab : EventKind::Tab});
          return 1;
        case ' ':
          Dispatch({EventKind::Space});
          return 1;
        // Arrow keys would move FLTK's focus behind the logic's back.
        case FL_Left:
        case FL_Right:
        case FL_Up:
        case FL_Down:
          return 1;
        default:
          break;
      }
    }
    return Fl_Window::handle(event);
  }

 private:
  static void OnClose(Fl_Widget* widget, void*) {
    // FLTK also calls this for the Escape key, which does not close Form1.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    static_cast<Form1*>(widget)->Dispatch({EventKind::Close});
  }

  StartWindow state_;
  std::unique_ptr<Fl_JPEG_Image> background_;
  std::vector<std::unique_ptr<Fl_PNG_Image>> iconImages_;
  FormButton* buttons_[kButtonCount] = {};
};

FormButton::FormButton(Form1* form, int index)
    : Fl_Button(kButtons[index].left, kButtons[index].top, kButtons[index].width, kButtons[index].height,
                kButtons[index].caption),
      form_(form),
      index_(index) {
  callback([](Fl_Widget* widget, void*) {
    auto* button = static_cast<FormButton*>(widget);
    button->form_->Dispatch({EventKind::Click, button->index_});
  });
}

int FormButton::handle(int event) {
  switch (event) {
    case FL_KEYBOARD:
    case FL_KEYUP:
      return 0;
    case FL_FOCUS:
      if (form_->state().focus != index_) return 0;
      break;
    default:
      break;
  }
  return Fl_Button::handle(event);
}

}  // namespace

int RunForm1() {
  fl_message_title_default("Discora");
  Form1 form;
  form.show();
  form.Dispatch({EventKind::Start});
  Fl::run();
  return form.state().exitCode;
}

}  // namespace norvex::startmenu
