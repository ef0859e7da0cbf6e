// SPDX-License-Identifier: ISC
#include "entry.h"

#include <algorithm>

#include "platform.h"

std::string_view datastem(std::string_view program, std::string_view separators)
{
	// Only the file name's "." counts: folders may have dots of their own.
	// With no separator, npos + 1 wraps to 0: the whole path is the name.
	std::size_t name = program.find_last_of(separators) + 1;
	std::size_t extension = program.rfind('.');
	if (extension == std::string_view::npos || extension < name)
		return program;
	return program.substr(0, extension);
}

std::string_view datapath(std::string_view stem, std::span<char> datafile)
{
	constexpr std::string_view dat = ".DAT";
	if (stem.size() + dat.size() >= datafile.size())
		return {};
	std::size_t size = stem.copy(datafile.data(), stem.size());
	size += dat.copy(datafile.data() + size, dat.size());
	datafile[size] = '\0';
	return {datafile.data(), size};
}

long fillwindow(int handle, std::int64_t offset, window &buffer)
{
	std::span<char> rest(buffer.data(), windowsize);
	long numread = readat(handle, offset, rest);
	if (numread < 0)
		return -1;
	rest = rest.subspan(static_cast<std::size_t>(numread));
	// A short read means the file ended: the window goes on at its start.
	if (!rest.empty()) {
		long again = readat(handle, 0, rest);
		rest = rest.subspan(again > 0 ? static_cast<std::size_t>(again) : 0);
	}
	std::fill(rest.begin(), rest.end(), '\0');
	// Never filled: the window's text ends here at the latest.
	buffer.back() = '\0';
	return numread;
}

std::string_view cutentry(const window &buffer)
{
	std::string_view text(buffer.data());
	std::size_t first = text.find('#');
	if (first == std::string_view::npos)
		return {buffer.data(), 0};
	std::string_view outstring = text.substr(first + 1);
	return outstring.substr(0, outstring.find('#'));
}
