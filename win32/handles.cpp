// SPDX-License-Identifier: ISC
#include "handles.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <io.h>

HANDLE systemhandle(int fd)
{
	if (fd < 0)
		return INVALID_HANDLE_VALUE;
	// NOLINTNEXTLINE(performance-no-int-to-ptr): the runtime gives the handle as an integer.
	return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

int descriptorof(HANDLE h, int flags)
{
	if (h == INVALID_HANDLE_VALUE) {
		errno = errnofor(GetLastError());
		return -1;
	}
	int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
	if (fd < 0)
		CloseHandle(h);
	return fd;
}

int errnofor(DWORD error)
{
	switch (error) {
	case ERROR_FILE_NOT_FOUND:
	case ERROR_PATH_NOT_FOUND:
	case ERROR_INVALID_NAME:
		return ENOENT;
	case ERROR_ACCESS_DENIED:
	case ERROR_SHARING_VIOLATION:
		return EACCES;
	case ERROR_DISK_FULL:
	case ERROR_HANDLE_DISK_FULL:
		return ENOSPC;
	case ERROR_NO_DATA:
	case ERROR_BROKEN_PIPE:
	case ERROR_PIPE_NOT_CONNECTED:
		return EPIPE;
	default:
		return EIO;
	}
}

bool writebytes(int fd, std::string_view text)
{
	while (!text.empty()) {
		// At most a gigabyte a call, which the C runtime takes in one.
		auto size = static_cast<unsigned>(std::min<std::size_t>(text.size(), 1 << 30));
		SetLastError(ERROR_SUCCESS);
		int n = _write(fd, text.data(), size);
		if (n <= 0) {
			// The runtime says EINVAL of a pipe whose reader has gone; the
			// system's error says what it is.
			if (errnofor(GetLastError()) == EPIPE)
				errno = EPIPE;
			return false;
		}
		text.remove_prefix(static_cast<std::size_t>(n));
	}
	return true;
}
