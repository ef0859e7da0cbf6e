#include "platform.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

std::string programpath(const char *argv0)
{
	// The kernel keeps the name this exec was given, which a PATH search
	// turns into a full path; argv[0] would hold only what the caller chose.
	// NOLINTNEXTLINE(performance-no-int-to-ptr): the address comes as an integer.
	auto execfn = reinterpret_cast<const char *>(getauxval(AT_EXECFN));
	if (execfn != nullptr)
		return execfn;
	return argv0 != nullptr ? argv0 : "";
}

int openfile(const std::string &path)
{
	// O_NONBLOCK keeps a FIFO from stalling the open; it does nothing to
	// a regular file.
	return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
	return std::time(nullptr);
}

bool writeout(std::string_view text)
{
	while (!text.empty()) {
		ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		text.remove_prefix(static_cast<std::size_t>(n));
	}
	return true;
}
