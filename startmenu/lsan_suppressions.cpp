// Sanitizer builds only: leaks inside system libraries that the program cannot free (fontconfig's
// caches, FLTK's reader of JPEG data in memory). The program's own allocations stay checked.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:Fl_JPEG_Image::Fl_JPEG_Image\n";
}
