// SPDX-License-Identifier: ISC
// DOS, reached through INT 21h from a COM image: no object is larger
// than a 16-bit count.
#include "platform.h"

#include "int21.h"

namespace {

// The byte at offset at of the given segment.
char peek(std::uint16_t segment, std::uint16_t at)
{
	char c;
	asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
	             : "=q"(c)
	             : "r"(segment), "r"(static_cast<std::uint32_t>(at)));
	return c;
}

// Days from 1970-01-01 to the given date of the Gregorian calendar; DOS
// dates run from 1980 to 2107.
std::int32_t days(std::int32_t year, std::int32_t month, std::int32_t day)
{
	static const std::int16_t before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
	std::int32_t last = year - 1;
	// Leap days of the years 1970 to year - 1.
	std::int32_t leaps = (last / 4 - 1969 / 4) - (last / 100 - 1969 / 100) + (last / 400 - 1969 / 400);
	bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
	return (year - 1970) * 365 + leaps + before[month - 1] + (leap && month > 2) + day - 1;
}

// Writes text to standard output's handle: false unless all was taken.
bool output(std::string_view text)
{
	auto count = static_cast<std::uint16_t>(text.size());
	regs r{0x4000, 1, count, nearpointer(text.data())};
	return dos(r) && r.ax == count;
}

} // namespace

std::string_view programpath(const char *argv0)
{
	static char path[pathmax];
	std::uint16_t environment;
	asm("movw %%ds:0x2c, %0" : "=r"(environment));
	// DOS 3.0 and later put the program file's full path after the
	// environment's strings and the empty one that ends them, behind a
	// word that counts the strings that follow.
	std::uint16_t at = 0;
	while (peek(environment, at) != '\0')
		while (peek(environment, at++) != '\0')
			;
	at += 1;
	if (peek(environment, at) == '\0' && peek(environment, at + 1) == '\0')
		return argv0;
	at += 2;
	for (std::size_t n = 0; n < sizeof path; ++n)
		if ((path[n] = peek(environment, static_cast<std::uint16_t>(at + n))) == '\0')
			return {path, n};
	return argv0;
}

int openfile(const char *path)
{
	// Read-only; DOS's handles read bytes unchanged.
	regs r{0x3d00, 0, 0, nearpointer(path)};
	return dos(r) ? r.ax : -1;
}

void closefile(int handle)
{
	regs r{0x3e00, static_cast<std::uint16_t>(handle), 0, 0};
	dos(r);
}

std::int64_t filesize(int handle)
{
	// A character device (CON, NUL, a printer) has no length to draw from.
	regs r{0x4400, static_cast<std::uint16_t>(handle), 0, 0};
	if (!dos(r) || (r.dx & 0x80) != 0)
		return -1;
	// Moving to the end tells the length; readat positions every read.
	r = {0x4202, static_cast<std::uint16_t>(handle), 0, 0};
	if (!dos(r))
		return -1;
	return std::int64_t{r.dx} << 16 | r.ax;
}

long readat(int handle, std::int64_t offset, std::span<char> into)
{
	if (offset < 0 || offset > 0xffffffff)
		return -1;
	auto h = static_cast<std::uint16_t>(handle);
	regs r{0x4200, h, static_cast<std::uint16_t>(offset >> 16), static_cast<std::uint16_t>(offset)};
	if (!dos(r))
		return -1;
	r = {0x3f00, h, static_cast<std::uint16_t>(into.size()), nearpointer(into.data())};
	return dos(r) ? r.ax : -1;
}

std::int64_t clockseconds()
{
	// DOS keeps local time and no zone: it is taken as UTC. The date is
	// read again after the time, in case midnight fell between.
	regs date, daytime, again;
	do {
		date = {0x2a00, 0, 0, 0};
		daytime = {0x2c00, 0, 0, 0};
		again = {0x2a00, 0, 0, 0};
		dos(date);
		dos(daytime);
		dos(again);
	} while (again.cx != date.cx || again.dx != date.dx);
	std::int32_t seconds =
	        (daytime.cx >> 8) * 3600 + (daytime.cx & 0xff) * 60 + (daytime.dx >> 8);
	return std::int64_t{days(date.cx, date.dx >> 8, date.dx & 0xff)} * 86400 + seconds;
}

bool writeout(std::string_view text)
{
	// Standard output is a text stream: each LF leaves as CR LF. A write
	// of zero bytes would truncate a file that output is redirected to.
	for (;;) {
		std::size_t line = text.find('\n');
		std::string_view part = text.substr(0, line);
		if (!part.empty() && !output(part))
			return false;
		if (line == std::string_view::npos)
			return true;
		if (!output("\r\n"))
			return false;
		text.remove_prefix(line + 1);
	}
}
