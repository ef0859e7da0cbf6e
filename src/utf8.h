// SPDX-License-Identifier: ISC
// The rules of UTF-8 that text bound for a person needs: where a
// character ends, whether text is valid, and where a cut split one.
#pragma once

#include <cstddef>
#include <string_view>

// The length that a sequence beginning with lead claims: 1 for ASCII, 2
// to 4 for a lead byte, 0 for a byte that begins no sequence.
constexpr std::size_t leadlength(unsigned char lead)
{
	return lead < 0x80 ? 1 : lead < 0xc2 ? 0 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : lead < 0xf5 ? 4 : 0;
}

// The length of the valid character at text's start, or 0: an overlong
// form, a surrogate, a point past U+10FFFF, a sequence cut short and a
// stray continuation byte are none.
constexpr std::size_t character(std::string_view text)
{
	auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
	std::size_t n = text.empty() ? 0 : leadlength(b(0));
	if (n == 0 || text.size() < n)
		return 0;
	for (std::size_t i = 1; i < n; ++i)
		if ((b(i) & 0xc0) != 0x80)
			return 0;
	if ((b(0) == 0xe0 && b(1) < 0xa0) || (b(0) == 0xed && b(1) >= 0xa0) ||
	    (b(0) == 0xf0 && b(1) < 0x90) || (b(0) == 0xf4 && b(1) >= 0x90))
		return 0;
	return n;
}

// Whether all of text is valid UTF-8.
constexpr bool validutf8(std::string_view text)
{
	for (std::size_t n = 0; !text.empty(); text.remove_prefix(n))
		if ((n = character(text)) == 0)
			return false;
	return true;
}

// The count of bytes at text's end that begin a character and stop short
// of its end, as where a window or a buffer cuts text: 0 to 3.
constexpr std::size_t cuttail(std::string_view text)
{
	for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
		auto c = static_cast<unsigned char>(text[text.size() - back]);
		if ((c & 0xc0) != 0x80)
			return leadlength(c) > back ? back : 0;
	}
	return 0;
}
