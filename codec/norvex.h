// Public C interface of the Norvex codec library: every exported routine, under its published name.
#pragma once

#include "platform/win32.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif
