// SPDX-License-Identifier: ISC
// The operating system services a run needs: its own path, one file read
// by handle, the clock and standard output. One source per platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// pathmax: the room for the longest path the system names, its
// terminating zero included.
#if defined(_WIN32)
// Folders end at either slash; a module path has at most 32767 UTF-16
// units, each at most three bytes of UTF-8.
constexpr std::string_view pathseparators = "\\/";
constexpr std::size_t pathmax = 3 * 32767 + 1;
#elif defined(ADAGIFER_DOS)
// DOS names at most 128 bytes of a path.
constexpr std::string_view pathseparators = "\\/";
constexpr std::size_t pathmax = 128 + 1;
#else
#include <climits>
#ifndef PATH_MAX
#define PATH_MAX 4096
#endif
// A "\" is an ordinary byte of a file name here. The kernel opens and
// executes no path of PATH_MAX bytes or more.
constexpr std::string_view pathseparators = "/";
constexpr std::size_t pathmax = PATH_MAX;

// The file a shell runs for name: name itself when it holds a "/" or no
// folder of path (":"-separated, an empty entry the current folder) holds
// an executable file of that name; else the first such file's path,
// written into into.
std::string_view searchpath(std::string_view name, std::string_view path, std::span<char> into);

// Writes all of text to the descriptor fd, its bytes unchanged: false
// when it cannot, with errno saying why.
bool writeall(int fd, std::string_view text);
#endif

// The path this program was started by, links unresolved, in storage the
// platform layer owns; argv0 where the platform records nothing better.
std::string_view programpath(const char *argv0);

// Opens an existing file read-only, bytes unchanged, without creating it
// or waiting on it: the handle, or -1 on failure, with errno saying why
// where there is a C library to keep it.
int openfile(const char *path);

// Closes a file that openfile opened.
void closefile(int handle);

// The length in bytes of the open file, or -1 when it is not a regular
// file or its length cannot be had.
std::int64_t filesize(int handle);

// Reads up to into.size() bytes from the file at offset: the count read,
// 0 at the file's end, or -1 on failure, errno as for openfile.
long readat(int handle, std::int64_t offset, std::span<char> into);

// Calendar time in whole seconds since 1970-01-01 00:00:00 UTC.
std::int64_t clockseconds();

// Writes all of text to standard output: false when it could not.
bool writeout(std::string_view text);
