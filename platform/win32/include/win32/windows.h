// The Win32 stand-in as one include, the way system code sees the platform.
#pragma once

#include <win32/base.h>
#include <win32/commdlg.h>
#include <win32/resource.h>
#include <win32/shellapi.h>
#include <win32/user.h>
#include <win32/version.h>
#include <win32/wingdi.h>
