// Discora: the disc's start window.
#include "startmenu/form1_view.h"

int main() { return norvex::startmenu::RunForm1(); }
