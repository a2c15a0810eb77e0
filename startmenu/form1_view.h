// The start window on screen (FLTK): shows Form1, feeds the start window's logic with clicks, keys and
// the frame's close, and carries out what it returns.
#pragma once

namespace norvex::startmenu {

// Shows the window and runs the message loop until the program ends; returns its exit code.
int RunForm1();

}  // namespace norvex::startmenu
