// SPDX-License-Identifier: ISC
#include "console.h"

#include "handles.h"

// Writing alternates two steps: widen moves characters off the front of the text into one static
// buffer, and writeconsole sends that buffer out before refilling it. Calls to writeconsole must
// therefore not overlap.
std::size_t widen(std::string_view &text, std::span<wchar_t> into)
{
	std::size_t n = 0;
	while (!text.empty()) {
		auto lead = static_cast<unsigned char>(text[0]);
		std::size_t length = leadlength(lead);
		// The mask keeps the lead byte's payload: 0x1f for length 2, 0x0f for 3, 0x07 for 4.
		char32_t point = length == 1 ? lead : lead & (0x7fU >> length);
		for (std::size_t k = 1; k < length; ++k)
			point = point << 6 | (static_cast<unsigned char>(text[k]) & 0x3fU);
		std::size_t units = point == U'\n' || point > 0xffff ? 2 : 1;
		if (into.size() - n < units)
			break;
		if (point == U'\n')
			into[n++] = L'\r';
		if (point > 0xffff) {
			// U+1F600 leaves 0xf600, giving 0xd83d and 0xde00.
			point -= 0x10000;
			into[n++] = static_cast<wchar_t>(0xd800 + (point >> 10));
			into[n++] = static_cast<wchar_t>(0xdc00 + (point & 0x3ff));
		} else {
			into[n++] = static_cast<wchar_t>(point);
		}
		text.remove_prefix(length);
	}
	return n;
}

bool isconsole(int fd)
{
	DWORD mode = 0;
	return GetConsoleMode(systemhandle(fd), &mode) != 0;
}

bool writeconsole(int fd, std::string_view text)
{
	static wchar_t piece[512];
	HANDLE console = systemhandle(fd);
	while (!text.empty()) {
		std::size_t left = widen(text, piece);
		// The console may take fewer units than it was given.
		for (const wchar_t *at = piece; left > 0;) {
			DWORD wrote = 0;
			// Zero units written counts as failure, or this loop would never end.
			if (!WriteConsoleW(console, at, static_cast<DWORD>(left), &wrote, nullptr) ||
			    wrote == 0)
				return false;
			at += wrote;
			left -= wrote;
		}
	}
	return true;
}
