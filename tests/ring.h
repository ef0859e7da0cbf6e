// The entry a run should print, walked out on the data file read as a ring:
// from offset to the first "#" at or after it, then on to the next "#".
// Holds for files with at least two "#", no zero byte and no two
// neighbouring entries longer than the window together.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline std::string ringentry(std::string_view file, std::size_t offset)
{
	std::size_t n = file.size();
	std::size_t i = offset;
	while (file[i % n] != '#')
		++i;
	std::string entry;
	for (std::size_t j = i + 1; file[j % n] != '#'; ++j)
		entry += file[j % n];
	return entry;
}

// The text of the window a run reads from any file at all: the 4096 bytes
// from offset on, going on at the file's start (at most once round), up to
// the first zero byte.
inline std::string windowtext(std::string_view file, std::size_t offset)
{
	std::string window(file.substr(offset, 4096));
	if (window.size() < 4096)
		window += file.substr(0, 4096 - window.size());
	return window.substr(0, window.find('\0'));
}

// The entry a run prints from any file: between the window's first two "#".
inline std::string windowentry(std::string_view file, std::size_t offset)
{
	std::string window = windowtext(file, offset);
	std::size_t first = window.find('#');
	if (first == std::string::npos)
		return "";
	std::string rest = window.substr(first + 1);
	return rest.substr(0, rest.find('#'));
}
