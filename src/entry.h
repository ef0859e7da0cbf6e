// The data file: where it lies, the window read from it, and the entry cut
// out of that window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

constexpr std::size_t windowsize = 4096;

// The data file of the program at path program: its file name's extension
// replaced by ".DAT", or ".DAT" appended where the name has none.
std::string datapath(std::string_view program);

// Fills buffer from the file at offset, going on at the file's start when
// the file ends first. Returns the count of the first read; -1 means the
// window could not be read. buffer comes zeroed; its last byte stays zero.
long fillwindow(int handle, std::int64_t offset,
                std::span<char, windowsize + 1> buffer);

// The text between the first two "#" of the window, which ends at its first
// zero byte; to the window's end when there is one "#", empty with none.
std::string_view cutentry(std::span<const char, windowsize + 1> buffer);
