// SPDX-License-Identifier: ISC
// The C runtime's file descriptors as the system sees them, for both
// programs: a descriptor's handle, the errno of a failed call, and
// writes that go on until every byte is out.
#pragma once

#include <string_view>
#include <windows.h>

// The system's handle of the C runtime's descriptor fd, or
// INVALID_HANDLE_VALUE when fd is none.
HANDLE systemhandle(int fd);

// A C runtime descriptor that owns h, a handle just opened, with flags
// (_O_RDONLY or _O_RDWR, and _O_BINARY): -1 with errno saying why where h
// is INVALID_HANDLE_VALUE, or where the runtime has no descriptor left
// (h is then closed).
int descriptorof(HANDLE h, int flags);

// The C library's errno for the system's error code, EIO for any error
// that names no file, no permission, no room and no reader.
int errnofor(DWORD error);

// Writes all of text to fd through the C runtime, in the mode fd is in
// (a text stream turns each LF into CR LF): false when it cannot, with
// errno saying why where the runtime says it, and EPIPE for a pipe whose
// reader has gone.
bool writebytes(int fd, std::string_view text);
