// SPDX-License-Identifier: ISC
#include "entry.h"

#include "platform.h"

std::string_view datastem(std::string_view program, std::string_view separators)
{
	// Back from the end over the file name only: folders may have dots of
	// their own. One plain pass, as the path is read at every run.
	for (std::size_t at = program.size(); at > 0; --at) {
		char c = program[at - 1];
		if (c == '.')
			return program.substr(0, at - 1);
		for (std::size_t i = 0; i < separators.size(); ++i)
			if (c == separators[i])
				return program;
	}
	return program;
}

std::string_view datapath(std::string_view stem, std::span<char> datafile)
{
	if (stem.size() + dataextension.size() >= datafile.size())
		return {};
	std::size_t size = stem.copy(datafile.data(), stem.size());
	size += dataextension.copy(datafile.data() + size, dataextension.size());
	datafile[size] = '\0';
	return {datafile.data(), size};
}

long readhandle(void *from, std::int64_t offset, std::span<char> into)
{
	return readat(*static_cast<int *>(from), offset, into);
}

long fillwindow(const reader &file, std::int64_t offset, window &buffer)
{
	std::span<char> room(buffer.data(), windowsize);
	long numread = file.read(file.from, offset, room);
	if (numread < 0)
		return -1;
	auto filled = static_cast<std::size_t>(numread);
	// A short read means the file ended: the window goes on at its start.
	if (filled < windowsize) {
		long again = file.read(file.from, 0, room.subspan(filled));
		filled += again > 0 ? static_cast<std::size_t>(again) : 0;
	}
	// The text ends after the last byte read; the rest is never looked at.
	buffer[filled] = '\0';
	// Never filled: the window's text ends here at the latest.
	buffer.back() = '\0';
	return numread;
}

// The bytes an entry ends at, "#" and zero, marked in a table of all
// bytes: one look-up a byte where two comparisons would be.
static constexpr std::array<bool, 256> stops = [] {
	std::array<bool, 256> marked{};
	marked['#'] = true;
	marked['\0'] = true;
	return marked;
}();

// The first "#" or zero byte at or after at; the window's last byte is
// zero, so the search always ends inside it.
static std::size_t stop(const window &buffer, std::size_t at)
{
	while (!stops[static_cast<unsigned char>(buffer[at])])
		++at;
	return at;
}

cut cutentry(const window &buffer)
{
	std::size_t first = stop(buffer, 0);
	if (buffer[first] == '\0')
		return {{buffer.data(), 0}, -1};
	std::size_t end = stop(buffer, first + 1);
	return {{buffer.data() + first + 1, end - first - 1}, static_cast<int>(first)};
}
