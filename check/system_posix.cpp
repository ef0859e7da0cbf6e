// SPDX-License-Identifier: ISC
// adagifer-check's system services on POSIX systems (check/system.h);
// writeall is the POSIX platform layer's own.
#include "system.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

std::vector<std::string> arguments(int argc, char **argv)
{
	return {argv, argv + argc};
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
