// SPDX-License-Identifier: ISC
// One pass over a data file, entry by entry, for adagifer-check and its
// --fix: where each "#" is, on which line, and what each entry holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// How many of an entry's first bytes the scan keeps, to name it by.
constexpr std::size_t startsize = 40;

// An entry as the scan meets it: the bytes from one "#" to the next, or to
// the file's end. The bytes before the first "#" come first, with hash -1.
struct Entry {
	std::int64_t hash = -1;    // offset of the "#" that opens it
	std::int64_t line = 1;     // line of that "#", from 1
	std::int64_t bytes = 0;    // its length
	std::int64_t zero = -1;    // offset of its first zero byte, if any
	std::int64_t zeroline = 0; // and that byte's line
	bool midline = false;      // its "#" does not start a line
	bool toend = false;        // it runs to the file's end, not to a "#"
	char last = '\0';          // its last byte, if it has one
	std::size_t startlen = 0;  // how many of start it holds
	std::array<char, startsize> start{}; // its first bytes
};

// The first bytes of the entry, at most startsize.
std::string_view opening(const Entry &e);

// Appends text to the entry's first bytes, as far as they have room.
void addopening(Entry &e, std::string_view text);

// What the file as a whole shows.
struct Layout {
	std::int64_t hashes = 0;   // "#" in all
	std::int64_t midlines = 0; // "#" that do not start a line
	std::int64_t lf = 0;       // line ends
	std::int64_t crlf = 0;     // line ends that are CR LF
	std::int64_t percents = 0; // lines of a "%" and blanks (spaces, tabs, CR) only
	bool bom = false;          // it begins with a UTF-8 byte order mark
	bool operator==(const Layout &) const = default;
};

// A UTF-8 byte order mark.
constexpr std::string_view bom = "\xef\xbb\xbf";

// Whether a "#" inside a line is a slip: only where "#" otherwise start
// lines.
bool slips(const Layout &layout);

// Whether a line's bytes, its line end left out, separate entries in a
// file of "%" lines: a "%" and then only spaces, tabs and CR.
bool percentline(std::string_view line);

// Reads the open file's first length bytes once, in order, never more.
// Each entry goes to take once the next "#" or the file's end closes it,
// with its index: 0 for the bytes before the first "#" (always handed
// over, empty or not), n for the entry the n-th "#" opens. When take is
// called, layout counts everything before the "#" that closes the entry
// (that "#" not yet among its hashes); at the end it counts the whole
// file. Where text is given, it gets an entry's bytes, its "#" left out,
// in runs as they are read, all of them before take gets that entry. A
// byte order mark at the file's start is part of the first entry's bytes
// but no part of a line: a "#" right after it starts its line. Returns
// what went wrong, or an empty string.
std::string scan(int handle, std::int64_t length, Layout &layout,
                 const std::function<void(const Entry &, std::int64_t)> &take,
                 const std::function<void(std::string_view)> &text = nullptr);
