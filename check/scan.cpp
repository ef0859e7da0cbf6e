// SPDX-License-Identifier: ISC
#include "scan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

std::string_view opening(const Entry &e)
{
	return {e.start.data(), e.startlen};
}

void addopening(Entry &e, std::string_view text)
{
	std::size_t n = std::min(text.size(), startsize - e.startlen);
	std::copy_n(text.data(), n, e.start.data() + e.startlen);
	e.startlen += n;
}

bool slips(const Layout &layout)
{
	return layout.midlines * 2 < layout.hashes;
}

bool percentline(std::string_view line)
{
	return line.starts_with('%') &&
	       line.find_first_not_of(" \t\r", 1) == std::string_view::npos;
}

std::string readfailure(std::int64_t at)
{
	return "at byte " + std::to_string(at) + ": " + std::strerror(errno);
}

bool readfailed(std::string_view why)
{
	return why.starts_with("at byte");
}
