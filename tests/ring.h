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
