// SPDX-License-Identifier: ISC
// What adagifer-check asks of the system beyond the picker's file access:
// its arguments, its standard streams and what it shows there, the
// identity of its input and a scratch file. One source per system:
// check/system_posix.cpp, check/system_win32.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform.h"

// The command line's arguments in UTF-8 where the system gives them in
// another form, the program's own name first; else `argv`, of `argc`
// arguments, as it stands.
std::vector<std::string> arguments(int argc, char **argv);

// Opens the null device on each of descriptors 0 to 2 that is closed, so
// that no file the program opens later takes a standard stream's place:
// false when one is closed and stays so.
bool openstandard();

// Makes a write past the limit on the size of the files the run writes
// (ulimit -f) fail with EFBIG, as any write the system refuses, where
// the system would end the run by a signal (SIGXFSZ).
void failpastlimit();

// Writes all of `text` to standard output or error (`fd` 1 or 2) as its
// reader sees it: to a console as the characters it shows, a line that is
// not valid UTF-8 as its bytes; to anything else its bytes unchanged.
// False when it cannot, with errno saying why where the system said.
bool show(int fd, std::string_view text);

// Whether `fd` (1 or 2) goes to a console that shows block characters: a
// terminal whose locale (LC_ALL, LC_CTYPE or LANG, the first set) is
// UTF-8, or a Windows console, which show takes characters to.
bool showsblocks(int fd);

// What a file is to a standard stream: another file, the stream's own
// file, or untold, where the stream is a file on disk and the system
// says not which.
enum class Match { apart, same, untold };

// The file at `path` against the standard stream `fd` (1, output; 2,
// error), however each was named or opened: apart where `path` names no
// file.
Match pathmatch(const char *path, int fd);

// The file open as `handle` against the standard stream `fd`, by their
// handles, which no name swapped meanwhile can change.
Match handlematch(int handle, int fd);

#ifdef _WIN32
// Whether pathmatch and handlematch ask a file's identity by FileIdInfo
// first, which every system since Windows 8 gives, Wine among them: set
// by default, cleared by the tests alone, to take the path of the systems
// and file systems that give only GetFileInformationByHandle's index.
extern bool asksfileid;
#endif

// Whether the file at `path` is there and is no regular file, such as a
// folder, which some systems refuse to open at all.
bool irregular(const char *path);

// An open file's handle, which closefile closes once its one owner is
// done with it: moved from owner to owner, never copied. `fd` is -1 where
// no file is open.
struct Handle {
	int fd = -1;

	Handle() = default;
	explicit Handle(int opened) : fd(opened) {}
	Handle(Handle &&other) noexcept : fd(std::exchange(other.fd, -1)) {}
	Handle &operator=(Handle &&other) noexcept
	{
		if (fd >= 0 && fd != other.fd)
			closefile(fd);
		fd = std::exchange(other.fd, -1);
		return *this;
	}
	~Handle()
	{
		if (fd >= 0)
			closefile(fd);
	}
};

// What tells one state of a file's bytes from another: which file it is,
// its length and when its contents last changed, to the nanosecond where
// the system keeps it. Any write to the file makes another; a change of
// its status alone (its mode, owner, links, times of reading or of
// status, blocks) does not.
struct Stamp {
	std::uint64_t volume = 0, index = 0; // the file's identity
	std::int64_t size = 0;
	std::int64_t modified = 0; // its contents' last change
	bool operator==(const Stamp &) const = default;
};

// The real-time clock, in the units of Stamp's modified.
std::int64_t now();

// How many of those units make a second.
std::int64_t second();

// The stamp of the file open as `handle`: all zero when the system
// cannot give it.
Stamp stamp(int handle);

// The stamp of the file that `path` names now: all zero when there is
// none.
Stamp stampat(const char *path);

// Whether the file open as `handle` is one the system makes up as it is
// read (its own state, in /proc or /sys), whose stated length says
// nothing of what it reads as.
bool madeup(int handle);

// Draws `seed` from the system's source of randomness, which no other
// process can tell (getrandom, else /dev/urandom; on Windows
// BCryptGenRandom): false where none gives one, with errno saying why.
bool randomseed(std::uint64_t &seed);

// The system's or the user's folder for temporary files, where the
// scratch file goes, as a message names it.
std::string scratchfolder();

// A new file for reading and writing, bytes unchanged, in scratchfolder,
// nameless or removed once it is closed or the process ends: its handle,
// which closefile closes, or -1 when there is none, with errno saying why.
int scratchfile();

// Writes all of `text` to the scratch file open as `handle`, at its
// position, its bytes unchanged: false when it cannot, with errno saying
// why.
bool writescratch(int handle, std::string_view text);

// Sets the position of the scratch file open as `handle` to `at`, for
// the next write: false when it cannot.
bool seekscratch(int handle, std::int64_t at);

// Cuts the scratch file open as `handle` to its first `length` bytes:
// false when it cannot.
bool truncatescratch(int handle, std::int64_t length);

// Copies the first `length` bytes of the scratch file open as `handle` to
// standard output inside the system, where it can, with no pass through
// the program's memory: how many it copied, from the start. The rest, all
// of it where the system copies none, or where standard output takes
// characters, is the caller's to write, which then meets any error the
// copy met.
std::int64_t sendscratch(int handle, std::int64_t length);
