// SPDX-License-Identifier: ISC
#include "console.h"

#include <io.h>
#include <windows.h>

bool validutf8(std::string_view text)
{
	for (std::size_t i = 0; i < text.size();) {
		auto lead = static_cast<unsigned char>(text[i]);
		if (lead < 0x80) {
			++i;
			continue;
		}
		// The continuation bytes that follow the lead, and the range of the
		// first of them: narrower after E0, ED, F0 and F4, which would
		// otherwise start overlong forms, surrogates or points past U+10FFFF.
		std::size_t more = 0;
		unsigned char low = 0x80, high = 0xbf;
		if (lead >= 0xc2 && lead <= 0xdf)
			more = 1;
		else if (lead >= 0xe0 && lead <= 0xef)
			more = 2;
		else if (lead >= 0xf0 && lead <= 0xf4)
			more = 3;
		else
			return false;
		if (lead == 0xe0)
			low = 0xa0;
		else if (lead == 0xed)
			high = 0x9f;
		else if (lead == 0xf0)
			low = 0x90;
		else if (lead == 0xf4)
			high = 0x8f;
		if (text.size() - i <= more)
			return false;
		for (std::size_t k = 1; k <= more; ++k) {
			auto next = static_cast<unsigned char>(text[i + k]);
			if (next < low || next > high)
				return false;
			low = 0x80;
			high = 0xbf;
		}
		i += more + 1;
	}
	return true;
}

std::size_t cuttail(std::string_view text)
{
	std::size_t tail = 0;
	while (tail < 3 && tail < text.size() &&
	       (static_cast<unsigned char>(text[text.size() - 1 - tail]) & 0xc0U) == 0x80)
		++tail;
	if (tail == text.size())
		return 0;
	auto lead = static_cast<unsigned char>(text[text.size() - 1 - tail]);
	std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
	return tail + 1 < length ? tail + 1 : 0;
}

std::size_t widen(std::string_view &text, std::span<wchar_t> into)
{
	std::size_t n = 0;
	while (!text.empty()) {
		auto lead = static_cast<unsigned char>(text[0]);
		std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
		char32_t point = length == 1 ? lead : lead & (0x7fU >> length);
		for (std::size_t k = 1; k < length; ++k)
			point = point << 6 | (static_cast<unsigned char>(text[k]) & 0x3fU);
		std::size_t units = point == U'\n' || point > 0xffff ? 2 : 1;
		if (into.size() - n < units)
			break;
		if (point == U'\n')
			into[n++] = L'\r';
		if (point > 0xffff) {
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

static HANDLE systemhandle(int fd)
{
	// NOLINTNEXTLINE(performance-no-int-to-ptr): the runtime gives the handle as an integer.
	return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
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
			if (!WriteConsoleW(console, at, static_cast<DWORD>(left), &wrote, nullptr) ||
			    wrote == 0)
				return false;
			at += wrote;
			left -= wrote;
		}
	}
	return true;
}
