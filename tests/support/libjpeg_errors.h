// libjpeg error handling for test peers: errors jump back to the caller's setjmp with the message
// kept, warnings are counted and their message kept.
#pragma once

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>

namespace jpegpeer {

struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

inline void ErrorExit(j_common_ptr cinfo) {
  ErrorManager* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  longjmp(e->jump, 1);
}

inline void KeepMessage(j_common_ptr cinfo) {
  ErrorManager* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
}

// Installs the manager on cinfo (before jpeg_create_decompress); the caller then calls setjmp(e.jump).
inline void UseErrorManager(jpeg_decompress_struct& cinfo, ErrorManager& e) {
  e.message[0] = 0;
  cinfo.err = jpeg_std_error(&e.pub);
  e.pub.error_exit = ErrorExit;
  e.pub.output_message = KeepMessage;
}

}  // namespace jpegpeer
