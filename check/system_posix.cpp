// SPDX-License-Identifier: ISC
// adagifer-check's system services on POSIX systems (check/system.h): a
// terminal takes bytes, so show and writescratch are the platform layer's
// writeall.
#include "system.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/sendfile.h>
#endif

#include "platform.h"

std::vector<std::string> arguments(int argc, char **argv)
{
	return {argv, argv + argc};
}

bool openstandard()
{
	for (int fd = 0; fd <= 2; ++fd) {
		if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
			continue;
		// The lowest closed descriptor is the one open gives. Read-only, so
		// that writes meant for a closed stream still fail as they would.
		int null = open("/dev/null", O_RDONLY);
		if (null != fd) {
			if (null >= 0)
				close(null);
			return false;
		}
	}
	return true;
}

bool show(int fd, std::string_view text)
{
	return writeall(fd, text);
}

bool isstream(const char *path, int fd)
{
	struct stat file, output;
	if (stat(path, &file) != 0 || fstat(fd, &output) != 0)
		return false;
	// A system that numbers no file gives every one 0.
	return file.st_ino != 0 && file.st_dev == output.st_dev && file.st_ino == output.st_ino;
}

bool notafile(const char *path)
{
	struct stat file;
	return stat(path, &file) == 0 && !S_ISREG(file.st_mode);
}

// A time of the file's in nanoseconds.
static std::int64_t nanoseconds(const timespec &t)
{
	return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

Stamp stamp(int handle)
{
	struct stat s;
	if (fstat(handle, &s) != 0)
		return {};
	return {static_cast<std::uint64_t>(s.st_dev), static_cast<std::uint64_t>(s.st_ino),
	        static_cast<std::int64_t>(s.st_size), nanoseconds(s.st_mtim), nanoseconds(s.st_ctim)};
}

int scratchfile()
{
	// TMPDIR names the user's folder for temporary files, /tmp where unset.
	const char *folder = std::getenv("TMPDIR");
	std::string name = folder != nullptr && *folder != '\0' ? folder : "/tmp";
	name += "/adagifer-check.XXXXXX";
	int fd = mkstemp(name.data());
	// Unnamed at once: the file goes when it is closed or the process ends.
	if (fd >= 0)
		unlink(name.c_str());
	return fd;
}

bool writescratch(int handle, std::string_view text)
{
	return writeall(handle, text);
}

bool seekscratch(int handle, std::int64_t at)
{
	return lseek(handle, at, SEEK_SET) == at;
}

bool truncatescratch(int handle, std::int64_t length)
{
	return ftruncate(handle, length) == 0;
}

std::int64_t sendscratch(int handle, std::int64_t length)
{
	std::int64_t sent = 0;
#if defined(__linux__)
	// copy_file_range between two files, sendfile to a pipe or another
	// file; neither takes every output, and what one refuses goes by write.
	bool ranges = true;
	while (sent < length) {
		auto want = static_cast<std::size_t>(std::min<std::int64_t>(length - sent, 1 << 30));
		off_t at = sent;
		ssize_t n = ranges ? copy_file_range(handle, &at, STDOUT_FILENO, nullptr, want, 0)
		                   : sendfile(STDOUT_FILENO, handle, &at, want);
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0 && ranges) {
			ranges = false;
			continue;
		}
		if (n <= 0)
			break;
		sent += n;
	}
#else
	(void)handle;
	(void)length;
#endif
	return sent;
}
