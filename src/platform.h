// The operating system services a run needs: its own path, one file read
// by handle, the clock and standard output. One source per platform.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The path this program was started by, links unresolved; argv0 where the
// platform records nothing better.
std::string programpath(const char *argv0);

// Opens an existing file read-only, bytes unchanged, without creating it or
// waiting on it; -1 on failure.
int openfile(const std::string &path);

// Closes a file that openfile opened.
void closefile(int handle);

// The length in bytes of the open file, or -1 when it is not a regular file.
std::int64_t filesize(int handle);

// Reads up to into.size() bytes from the file at offset: the count read,
// 0 at the file's end, -1 on failure.
long readat(int handle, std::int64_t offset, std::span<char> into);

// Calendar time in whole seconds since 1970-01-01 00:00:00 UTC.
std::int64_t clockseconds();

// Writes all of text to standard output; false when it could not.
bool writeout(std::string_view text);
