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

// The program's path up to its file name's extension, the "." excluded;
// all of program where the name has none. A file name begins after the
// last byte of program that is one of separators.
std::string_view datastem(std::string_view program, std::string_view separators);

// Writes stem and ".DAT", zero-terminated, into datafile: the data file's
// path, or an empty view when it does not fit there.
std::string_view datapath(std::string_view stem, std::span<char> datafile);

// Fills the window from the file at offset, going on at the file's start
// when the file ends first; every byte the reads leave unfilled is zero.
// Returns the count of the first read, or -1 when it failed. A second
// read that fails or comes up short only leaves more zeros.
long fillwindow(int handle, std::int64_t offset, window &buffer);

// The text between the first two "#" of the window's text (its bytes
// before the first zero), as a view inside the window; to the text's end
// when there is one "#". With no "#" it is empty and starts the window.
std::string_view cutentry(const window &buffer);
