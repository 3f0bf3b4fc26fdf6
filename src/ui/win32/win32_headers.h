#pragma once

// The system headers of the Win32 renderer: the window, common-control, common-dialog
// and shell parts, without the min and max macros. Every call is made in its "A" form.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>
