// SPDX-License-Identifier: ISC
#include "system.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

std::vector<std::string> arguments(int argc, char **argv)
{
	return {argv, argv + argc};
}

bool writeall(int fd, std::string_view text)
{
	while (!text.empty()) {
		// At most a gigabyte a call, which every system takes in one.
		auto n = write(fd, text.data(), std::min<std::size_t>(text.size(), 1 << 30));
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		text.remove_prefix(static_cast<std::size_t>(n));
	}
	return true;
}

bool isoutput(const char *path)
{
	struct stat file, output;
	if (stat(path, &file) != 0 || fstat(1, &output) != 0)
		return false;
	// A system that numbers no file gives every one 0.
	return file.st_ino != 0 && file.st_dev == output.st_dev && file.st_ino == output.st_ino;
}

std::FILE *scratchfile()
{
	// TMPDIR names the user's folder for temporary files, /tmp where unset.
	const char *folder = std::getenv("TMPDIR");
	std::string name = folder != nullptr && *folder != '\0' ? folder : "/tmp";
	name += "/adagifer-check.XXXXXX";
	int fd = mkstemp(name.data());
	if (fd < 0)
		return nullptr;
	// Unnamed at once: the file goes when it is closed or the process ends.
	unlink(name.c_str());
	std::FILE *file = fdopen(fd, "w+b");
	if (file == nullptr)
		close(fd);
	return file;
}
