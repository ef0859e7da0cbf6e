// SPDX-License-Identifier: ISC
// One pass over a data file, entry by entry, for adagifer-check and its
// --fix: where each "#" is, on which line, and what each entry holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <algorithm>
#include <vector>

#include "platform.h"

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
	bool inked = false;        // it holds a byte that is no blank (space, tab, CR, line end)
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

// What scan says when a read fails at byte at.
std::string readfailure(std::int64_t at);

// Whether what scan said is of a read that failed, not of a file that
// ended before its length.
bool readfailed(std::string_view why);

// Takes no text: for a scan of the entries alone.
constexpr auto notext = [](std::string_view) {};

// Reads the open file's first length bytes once, in order, never more,
// reading each entry into entry (storage of the caller's, so that it need
// not be copied), which goes to take once the next "#" or the file's end closes it,
// with its index: 0 for the bytes before the first "#" (always handed
// over, empty or not), n for the entry the n-th "#" opens. When take is
// called, layout counts everything before the "#" that closes the entry
// (that "#" not yet among its hashes); at the end it counts the whole
// file. text gets an entry's bytes, its "#" left out, in runs as they are
// read, all of them before take gets that entry. A byte order mark at the
// file's start is part of the first entry's bytes but no part of a line:
// a "#" right after it starts its line. Returns what went wrong, or an
// empty string. A template, so that take and text are inlined into the
// loop, which runs once for every entry of the file.
template <typename Take, typename Text>
std::string scan(int handle, std::int64_t length, Layout &layout, Entry &entry, const Take &take,
                 const Text &text)
{
	std::vector<char> chunk(1 << 16);
	entry = Entry();
	std::int64_t line = 1, index = 0;
	char previous = '\n';
	// 1 while the line so far is a "%" and blanks, 0 at its start, -1 when
	// it is no such line.
	int percent = 0;
	for (std::int64_t at = 0; at < length;) {
		auto want = static_cast<std::size_t>(std::min<std::int64_t>(
		        length - at, static_cast<std::int64_t>(chunk.size())));
		long got = readat(handle, at, std::span(chunk).first(want));
		if (got < 0)
			return readfailure(at);
		if (got == 0)
			return "it ends at byte " + std::to_string(at) + " of the " +
			       std::to_string(length) + " it had";
		std::string_view bytes(chunk.data(), static_cast<std::size_t>(got));
		std::size_t i = 0, from = 0;
		if (at == 0 && bytes.starts_with(bom)) {
			layout.bom = true;
			entry.bytes = static_cast<std::int64_t>(bom.size());
			entry.last = bom.back();
			entry.inked = true;
			addopening(entry, bom);
			i = bom.size();
		}
		std::size_t hash = bytes.find('#', i), end = bytes.find('\n', i);
		while (i < bytes.size()) {
			// The bytes before the next "#" or line end, in one go.
			std::size_t j = std::min({hash, end, bytes.size()});
			if (j > i) {
				std::string_view run = bytes.substr(i, j - i);
				if (entry.zero < 0) {
					std::size_t zero = run.find('\0');
					if (zero != std::string_view::npos) {
						entry.zero = at + static_cast<std::int64_t>(i + zero);
						entry.zeroline = line;
					}
				}
				entry.bytes += static_cast<std::int64_t>(run.size());
				entry.last = run.back();
				entry.inked = entry.inked || run.find_first_not_of(" \t\r") != std::string_view::npos;
				if (entry.startlen < startsize)
					addopening(entry, run);
				if (percent == 0)
					percent = percentline(run) ? 1 : -1;
				else if (percent == 1 && run.find_first_not_of(" \t\r") != std::string_view::npos)
					percent = -1;
				previous = run.back();
			}
			if (j == bytes.size())
				break;
			std::int64_t offset = at + static_cast<std::int64_t>(j);
			if (j == hash) {
				if (j > from)
					text(bytes.substr(from, j - from));
				take(entry, index);
				++index;
				++layout.hashes;
				// Right after a "#" it closes an empty entry, a slip of its own.
				bool inside = previous != '\n' && previous != '#';
				// Field by field: its first bytes need no clearing.
				entry.hash = offset;
				entry.line = line;
				entry.bytes = 0;
				entry.zero = -1;
				entry.zeroline = 0;
				entry.midline = inside;
				entry.last = '\0';
				entry.inked = false;
				entry.startlen = 0;
				layout.midlines += inside ? 1 : 0;
				percent = -1;
				previous = '#';
				// A run of "#" is the worst case, every byte an entry: each
				// "#" of it closes an empty entry that differs from the one
				// before only in where its "#" is.
				for (; j + 1 < bytes.size() && bytes[j + 1] == '#'; ++j) {
					take(entry, index);
					++index;
					++layout.hashes;
					entry.hash = at + static_cast<std::int64_t>(j + 1);
					entry.midline = false;
				}
				from = j + 1;
				hash = bytes.find('#', j + 1);
			} else {
				++entry.bytes;
				entry.last = '\n';
				if (entry.startlen < startsize)
					addopening(entry, "\n");
				++line;
				++layout.lf;
				layout.crlf += previous == '\r' ? 1 : 0;
				layout.percents += percent > 0 ? 1 : 0;
				percent = 0;
				previous = '\n';
				end = bytes.find('\n', j + 1);
			}
			i = j + 1;
		}
		if (bytes.size() > from)
			text(bytes.substr(from));
		at += got;
	}
	layout.percents += percent > 0 ? 1 : 0;
	entry.toend = true;
	take(entry, index);
	return "";
}
