// The entry a run should print, walked out on the data file read as a ring:
// from offset to the first "#" at or after it, then on to the next "#".
// Holds for files with at least two "#", no zero byte and no two
// neighbouring entries longer than the bytes together.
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
	std::string bytes(file.substr(offset, 4096));
	if (bytes.size() < 4096)
		bytes += file.substr(0, 4096 - bytes.size());
	return bytes.substr(0, bytes.find('\0'));
}

// The entry a run prints from any file: between the window's first two "#".
inline std::string windowentry(std::string_view file, std::size_t offset)
{
	std::string bytes = windowtext(file, offset);
	std::size_t first = bytes.find('#');
	if (first == std::string::npos)
		return "";
	std::string rest = bytes.substr(first + 1);
	return rest.substr(0, rest.find('#'));
}
