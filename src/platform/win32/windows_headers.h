#pragma once

// The one way the Win32 code includes the system headers: without the min and max
// macros that would break the standard library, without the rarely used parts, and with
// the "A" calls named explicitly everywhere (the program's texts are UTF-8 bytes, the
// active code page its manifest asks for).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
