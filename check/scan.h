// SPDX-License-Identifier: ISC
// One pass over a data file, entry by entry, for adagifer-check and its
// --fix: where each "#" is, on which line, and what each entry holds.
#pragma once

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
	std::string start;         // its first startsize bytes
};

// What the file as a whole shows.
struct Layout {
	std::int64_t hashes = 0;   // "#" in all
	std::int64_t midlines = 0; // "#" that do not start a line
	std::int64_t lf = 0;       // line ends
	std::int64_t crlf = 0;     // line ends that are CR LF
	std::int64_t percents = 0; // lines holding only "%"
	bool bom = false;          // it begins with a UTF-8 byte order mark
};

// Whether a "#" inside a line is a slip: only where "#" otherwise start
// lines.
bool slips(const Layout &layout);

// Reads the open file's first length bytes once, in order, never more,
// handing each entry to take when the next "#" or the end closes it and,
// where text is given, each run of an entry's bytes (its "#" left out) to
// text as it is read. Returns what went wrong, or an empty string.
std::string scan(int handle, std::int64_t length, Layout &layout,
                 const std::function<void(const Entry &)> &take,
                 const std::function<void(std::string_view)> &text = nullptr);
