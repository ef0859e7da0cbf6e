// SPDX-License-Identifier: ISC
#include "offset.h"

static std::uint32_t state;

void seed(std::uint16_t value)
{
	state = value;
}

int draw()
{
	state = state * 22695477u + 1u;
	return static_cast<int>((state >> 16) & 0x7fff);
}

std::int64_t drawoffset(std::int64_t length)
{
	// Modulo 32767, not 32768: a draw of 32767 counts as 0, and the two
	// draws are the digits of one number in base 32767.
	int high = draw() % 32767;
	int low = draw() % 32767;
	std::int64_t value = high * 32767 + low; // at most reach
	return length > 0 ? value % length : 0;
}
