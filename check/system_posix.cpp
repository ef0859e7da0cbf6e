// SPDX-License-Identifier: ISC
// adagifer-check's system services on POSIX systems (check/system.h): a
// terminal takes bytes, so show and writescratch are the platform layer's
// writeall.
#include "system.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif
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

void failpastlimit()
{
	signal(SIGXFSZ, SIG_IGN);
}

bool show(int fd, std::string_view text)
{
	return writeall(fd, text);
}

bool showsblocks(int fd)
{
	if (isatty(fd) != 1)
		return false;
	for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
		const char *value = std::getenv(variable);
		if (value == nullptr || *value == '\0')
			continue;
		// "UTF-8", "utf8" and the like, after the language and before any
		// "@", or alone, as macOS names the locale.
		std::string name;
		for (const char *c = value; *c != '\0' && *c != '@'; ++c)
			if (*c != '-')
				name += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
		return name == "utf8" || name.ends_with(".utf8");
	}
	return false;
}

// The file that `a` describes against the stream's, `b`.
static Match matchof(const struct stat &a, const struct stat &b)
{
	// A system that numbers no file gives every one 0.
	return a.st_ino != 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino ? Match::same : Match::apart;
}

Match pathmatch(const char *path, int fd)
{
	struct stat file, stream;
	if (stat(path, &file) != 0 || fstat(fd, &stream) != 0)
		return Match::apart;
	return matchof(file, stream);
}

Match handlematch(int handle, int fd)
{
	struct stat file, stream;
	if (fstat(handle, &file) != 0 || fstat(fd, &stream) != 0)
		return Match::apart;
	return matchof(file, stream);
}

bool irregular(const char *path)
{
	struct stat file;
	return stat(path, &file) == 0 && !S_ISREG(file.st_mode);
}

// The time `t` of a file's in nanoseconds.
static std::int64_t nanoseconds(const timespec &t)
{
	return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The stamp of the file that `s` describes.
static Stamp stampof(const struct stat &s)
{
	return {static_cast<std::uint64_t>(s.st_dev), static_cast<std::uint64_t>(s.st_ino),
	        static_cast<std::int64_t>(s.st_size), nanoseconds(s.st_mtim)};
}

std::int64_t now()
{
	timespec t{};
	clock_gettime(CLOCK_REALTIME, &t);
	return nanoseconds(t);
}

std::int64_t second()
{
	return 1'000'000'000;
}

Stamp stamp(int handle)
{
	struct stat s;
	return fstat(handle, &s) == 0 ? stampof(s) : Stamp{};
}

Stamp stampat(const char *path)
{
	struct stat s;
	return stat(path, &s) == 0 ? stampof(s) : Stamp{};
}

bool madeup(int handle)
{
#ifdef __linux__
	// The file systems of the kernel's own state, by their magic numbers.
	constexpr long proc = 0x9fa0, sysfs = 0x62656572, debugfs = 0x64626720,
	               securityfs = 0x73636673, tracefs = 0x74726163, configfs = 0x62656570;
	struct statfs fs;
	if (fstatfs(handle, &fs) != 0)
		return false;
	long type = static_cast<long>(fs.f_type);
	return type == proc || type == sysfs || type == debugfs || type == securityfs ||
	       type == tracefs || type == configfs;
#else
	(void)handle;
	return false;
#endif
}

bool randomseed(std::uint64_t &seed)
{
	if (getrandom(&seed, sizeof seed, 0) == static_cast<ssize_t>(sizeof seed))
		return true;
	// A kernel before getrandom, or a filter that refuses it.
	int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	ssize_t n = read(fd, &seed, sizeof seed);
	// A short read, as from a device that is not the random one, says no error.
	int why = n < 0 ? errno : EIO;
	close(fd);
	if (n == static_cast<ssize_t>(sizeof seed))
		return true;
	errno = why;
	return false;
}

std::string scratchfolder()
{
	// TMPDIR names the user's folder for temporary files, /tmp where unset.
	const char *folder = std::getenv("TMPDIR");
	return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

int scratchfile()
{
	std::string folder = scratchfolder();
#ifdef O_TMPFILE
	// A file without a name, which nothing can leave behind.
	int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
	// Else the folder's file system, or the system, makes none.
	if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL &&
	                errno != ENOENT))
		return fd;
#endif
	std::string name = folder + "/adagifer-check.XXXXXX";
	int named = mkstemp(name.data());
	// Unnamed at once: the file goes when it is closed or the process ends.
	if (named >= 0)
		unlink(name.c_str());
	return named;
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
