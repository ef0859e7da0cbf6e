// SPDX-License-Identifier: ISC
#include "platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/auxv.h>
#include <sys/syscall.h>
#endif

std::string_view programpath(const char *argv0)
{
#if defined(__linux__)
	// The kernel keeps the name this exec was given, which a PATH search
	// turns into a full path; argv[0] would hold only what the caller chose.
	// NOLINTNEXTLINE(performance-no-int-to-ptr): the address comes as an integer.
	auto execfn = reinterpret_cast<const char *>(getauxval(AT_EXECFN));
	if (execfn != nullptr)
		return execfn;
#endif
	static char found[pathmax];
	const char *path = getenv("PATH");
	return argv0 == nullptr ? "" : searchpath(argv0, path != nullptr ? path : "", found);
}

std::string_view searchpath(std::string_view name, std::string_view path, std::span<char> into)
{
	if (name.find('/') != std::string_view::npos || name.empty())
		return name;
	for (;;) {
		std::size_t colon = path.find(':');
		std::string_view folder = path.substr(0, colon);
		// An empty entry is the current folder, as the shell reads it.
		std::size_t size = folder.empty() ? name.size() : folder.size() + 1 + name.size();
		if (size < into.size()) {
			std::size_t end = folder.copy(into.data(), folder.size());
			if (!folder.empty())
				into[end++] = '/';
			end += name.copy(into.data() + end, name.size());
			into[end] = '\0';
			struct stat st;
			if (stat(into.data(), &st) == 0 && S_ISREG(st.st_mode) &&
			    access(into.data(), X_OK) == 0)
				return {into.data(), size};
		}
		if (colon == std::string_view::npos)
			return name;
		path.remove_prefix(colon + 1);
	}
}

int openfile(const char *path)
{
	// O_NONBLOCK keeps a FIFO from stalling the open; it does nothing to
	// a regular file. No O_CLOEXEC: a run starts no other program.
	return open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
}

void closefile(int handle)
{
	close(handle);
}

std::int64_t filesize(int handle)
{
	struct stat st;
	if (fstat(handle, &st) != 0 || !S_ISREG(st.st_mode))
		return -1;
	return st.st_size;
}

long readat(int handle, std::int64_t offset, std::span<char> into)
{
	ssize_t n;
	do
		n = pread(handle, into.data(), into.size(), offset);
	while (n < 0 && errno == EINTR);
	return n;
}

std::int64_t clockseconds()
{
#if defined(__linux__) && defined(SYS_time)
	// One system call. The C library's route through the vDSO faults in
	// the vDSO's pages, and musl's looks the clock up in it first: that
	// costs a run more than the call does.
	// The time is read where the call stores it: its return value, passed
	// on by syscall(), would take the last 4095 seconds of 1969 for
	// errors. The kernel's count is a long: on 32-bit systems it wraps in
	// 2038, its low 16 bits, the seed, still right. A refused call (a
	// filter's, or a 32-bit kernel's built without it) stores nothing:
	// the C library then reads the clock its own way.
	long now = 0;
	if (syscall(SYS_time, &now) == -1 && now == 0)
		return std::time(nullptr);
	return now;
#else
	return std::time(nullptr);
#endif
}

bool writeall(int fd, std::string_view text)
{
	while (!text.empty()) {
		// At most a gigabyte a call, which every system takes in one.
		ssize_t n = write(fd, text.data(), std::min<std::size_t>(text.size(), 1 << 30));
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		text.remove_prefix(static_cast<std::size_t>(n));
	}
	return true;
}

bool writeout(std::string_view text)
{
	return writeall(STDOUT_FILENO, text);
}
