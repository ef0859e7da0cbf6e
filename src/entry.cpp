#include "entry.h"

#include "platform.h"

std::string datapath(std::string_view program)
{
	// Only the file name's "." counts: folders may have dots of their own.
	std::size_t slash = program.find_last_of("/\\");
	std::size_t extension = program.rfind('.');
	if (extension == std::string_view::npos ||
	    (slash != std::string_view::npos && extension < slash))
		extension = program.size();
	return std::string(program.substr(0, extension)) + ".DAT";
}

long fillwindow(int handle, std::int64_t offset,
                std::span<char, windowsize + 1> buffer)
{
	std::span<char> window = buffer.first(windowsize);
	long numread = readat(handle, offset, window);
	if (numread < 0)
		return -1;
	// A short read means the file ended: the window goes on at its start.
	// That second read may come up short too; the rest stays zero.
	auto got = static_cast<std::size_t>(numread);
	if (got < windowsize)
		readat(handle, 0, window.subspan(got));
	return numread;
}

std::string_view cutentry(std::span<const char, windowsize + 1> buffer)
{
	// The window's last byte is never filled, so its text always ends.
	std::string_view text(buffer.data());
	std::size_t first = text.find('#');
	if (first == std::string_view::npos)
		return {};
	std::string_view outstring = text.substr(first + 1);
	return outstring.substr(0, outstring.find('#'));
}
