// SPDX-License-Identifier: ISC
#include "platform.h"

#include "console.h"
#include "handles.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <io.h>
#include <iterator>
#include <windows.h>

// Paths are UTF-8 inside the program and UTF-16 at the system's calls; a
// path has at most 32767 UTF-16 units.
static wchar_t wide[32768];

std::string_view programpath(const char *argv0)
{
	static char name[pathmax];
	// The module's file name is the program file's full path, drive and
	// folder included.
	DWORD n = GetModuleFileNameW(nullptr, wide, static_cast<DWORD>(std::size(wide)));
	int size = n == 0 || n == std::size(wide)
	                   ? 0
	                   : WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), name,
	                                         static_cast<int>(sizeof name), nullptr, nullptr);
	if (size == 0)
		return argv0 != nullptr ? argv0 : "";
	return {name, static_cast<std::size_t>(size)};
}

int openfile(const char *path)
{
	if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide,
	                        static_cast<int>(std::size(wide))) == 0) {
		errno = ENOENT;
		return -1;
	}
	// Read-only, and shared with writers and deleters: an editor saving the
	// collection meanwhile never fails for it. A folder is refused here.
	HANDLE h = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
	                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
	return descriptorof(h, _O_RDONLY | _O_BINARY);
}

void closefile(int handle)
{
	_close(handle);
}

std::int64_t filesize(int handle)
{
	HANDLE h = systemhandle(handle);
	LARGE_INTEGER size;
	if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size))
		return -1;
	return size.QuadPart;
}

long readat(int handle, std::int64_t offset, std::span<char> into)
{
	OVERLAPPED at{};
	at.Offset = static_cast<DWORD>(offset & 0xffffffff);
	at.OffsetHigh = static_cast<DWORD>(offset >> 32);
	DWORD got = 0;
	if (ReadFile(systemhandle(handle), into.data(), static_cast<DWORD>(into.size()), &got, &at))
		return static_cast<long>(got);
	DWORD why = GetLastError();
	if (why == ERROR_HANDLE_EOF)
		return 0;
	errno = errnofor(why);
	return -1;
}

std::int64_t clockseconds()
{
	return std::time(nullptr);
}

bool writeout(std::string_view text)
{
	if (isconsole(1)) {
		// The window may have cut the entry's last character short: the
		// text before it still reads as characters, and the cut bytes
		// follow as bytes.
		std::string_view whole = text.substr(0, text.size() - cuttail(text));
		if (validutf8(whole)) {
			if (!writeconsole(1, whole))
				return false;
			text.remove_prefix(whole.size());
		}
	}
	// Elsewhere, and for what is not UTF-8, standard output is a text
	// stream: the C runtime turns each LF into CR LF on the way out, and
	// changes nothing else.
	return writebytes(1, text);
}
