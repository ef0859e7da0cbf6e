// SPDX-License-Identifier: ISC
// Small files that show the flaws adagifer-check finds, each with the
// warnings it must give of them and its exit status: one table, which the
// tests of its stages and those of the program itself both run; and the
// short entries a long one stands among.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct Flaw {
	const char *name;
	std::string file;
	// "LINE KIND", or "- KIND" for the file as a whole, in the order the
	// check prints them.
	std::vector<std::string> warnings;
	int status;
};

// Two neighbours that hold together bytes, among short entries: 4095 of
// them a run that starts on the first's first byte still prints whole.
inline std::string pair(std::size_t together)
{
	return "#c\n#" + std::string(2000, 'a') + "\n#" + std::string(together - 2002, 'b') + "\n#d\n";
}

// Forty short entries, "#short 0" to "#short 39", a line each.
inline std::string shortentries()
{
	std::string shorts;
	for (int i = 0; i < 40; ++i)
		shorts += "#short " + std::to_string(i) + "\n";
	return shorts;
}

// An entry of 5000 bytes, on line 41 after the short entries, then the
// entry after it and the short entries again: its "#" stands at
// shortentries().size(), the one after it 5002 bytes on.
inline std::string longamongshorts()
{
	return shortentries() + "#" + std::string(5000, 'L') + "\n#after\n" + shortentries();
}

inline std::vector<Flaw> flaws()
{
	return {
		{"empty", "", {"- empty-file"}, 1},
		{"nohash", "words\n", {"- no-hash"}, 1},
		{"onehash", "one #entry\n", {"1 one-hash", "1 no-line-end"}, 1},
		{"oneentry", "#the only entry\n", {"1 one-hash"}, 0},
		{"bothends", "#A\n#B\n#", {"- both-ends"}, 1},
		{"neitherend", "X\n#A\n#B\n", {"- neither-end"}, 1},
		{"emptyentry", "#a\n##b\n", {"2 empty-entry"}, 1},
		{"midline", "#Practice makes perfect; be #1.\n#Look before you leap.\n#Haste makes waste.\n",
		 {"1 mid-line-hash", "1 no-line-end"}, 1},
		// Where "#" mostly stand inside lines, that is the file's layout.
		{"hashesinline", "#a#b#c#d\n", {"1 no-line-end", "1 no-line-end", "1 no-line-end"}, 1},
		{"pair4095", pair(4095), {}, 0},
		{"pair4096", pair(4096), {"3 long-entry"}, 1},
		{"zero", std::string("#one\n\0\n#two\n#three\n", 19), {"2 zero-byte"}, 1},
		{"zerohead", std::string("\0#one\n#two\n", 11), {"- neither-end", "1 zero-byte"}, 1},
		// A "#" right after the mark starts its line.
		{"bom", "\xef\xbb\xbf#a\n#b\n#c\n", {"- neither-end", "1 byte-order-mark", "3 no-line-end"}, 1},
		{"crlf", "#A\r\n#B\r\n", {"- crlf"}, 0},
		{"percent", "one\n%\ntwo\n%  \r\nthree\n", {"- no-hash", "- percent-file"}, 1},
		{"noend", "#A\n#B", {"2 no-line-end"}, 1},
		// A single "#" with a long entry is judged like any other file:
		// most runs print nothing.
		{"onelong", std::string("#").append(10000, 'x').append("\n"), {"1 one-hash", "1 long-entry"}, 1},
	};
}
