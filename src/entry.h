// SPDX-License-Identifier: ISC
// The data file: where it lies, the window read from it, and the entry cut
// out of that window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

constexpr std::size_t windowsize = 4096;

// The read window: windowsize bytes of the file and a last byte that is
// always zero, so that the window's text always ends.
using window = std::array<char, windowsize + 1>;

// What the data file's path has in place of the program's extension.
constexpr std::string_view dataextension = ".DAT";

// The program's path up to its file name's extension, the "." excluded;
// all of program where the name has none. A file name begins after the
// last byte of program that is one of separators.
std::string_view datastem(std::string_view program, std::string_view separators);

// Writes stem and dataextension, zero-terminated, into datafile: the data file's
// path, or an empty view when it does not fit there.
std::string_view datapath(std::string_view stem, std::span<char> datafile);

// Where the bytes of a data file come from: read(from, offset, into)
// reads up to into.size() bytes at offset as readat does (the count, 0 at
// the file's end, -1 on failure), from what from points at. The picker's
// is the platform's read of an open file; a test's may serve bytes from
// memory and fail wherever it likes.
struct reader {
	long (*read)(void *from, std::int64_t offset, std::span<char> into);
	void *from;
};

// The platform's readat of the open file whose handle from points at.
long readhandle(void *from, std::int64_t offset, std::span<char> into);

// Fills the window from the file at offset, going on at the file's start
// when the file ends first, and puts a zero byte after the last byte read
// (and in the last byte). The window's text, its bytes before the first
// zero, is then what was read up to its first zero byte; the bytes after
// that zero keep whatever they held. Returns the count of the first read,
// or -1 when it failed, the window's bytes then unchanged. A second read
// that fails or comes up short only ends the text sooner.
long fillwindow(const reader &file, std::int64_t offset, window &buffer);

// An entry as the window shows it: its text, a view inside the window,
// and the window position of the "#" in front of it, or -1 when the
// window's text has no "#" (the text is then empty and starts the window).
struct cut {
	std::string_view outstring;
	int hash;
};

// The text between the first two "#" of the window's text, or to the
// text's end when there is one "#". Reads the window no further than the
// entry's end.
cut cutentry(const window &buffer);
