// SPDX-License-Identifier: ISC
// SETTIME YEAR MONTH DAY HOUR MINUTE SECOND: sets the DOS date, and the
// clock to the start of that second, so that the next run's seed is
// known. DOS's own time-setting call is not honoured everywhere, so the
// clock is set through the BIOS tick count (1193180 / 65536 a second).
// Ends with 1 when DOS refuses the date.
#include <cstdint>

// The byte at offset at of the program segment prefix.
static std::uint8_t psp(std::uint32_t at)
{
	std::uint8_t c;
	asm volatile("movb %%ds:(%1), %0" : "=q"(c) : "r"(at));
	return c;
}

int main(int, char **)
{
	// The command tail: its length at 80h, then its bytes.
	std::uint32_t n[6] = {};
	int k = 0;
	bool digits = false;
	for (std::uint32_t i = 0; i < psp(0x80) && k < 6; ++i) {
		std::uint8_t c = psp(0x81 + i);
		bool digit = c >= '0' && c <= '9';
		if (digit)
			n[k] = n[k] * 10 + (c - '0');
		else if (digits)
			++k;
		digits = digit;
	}
	std::uint8_t refused;
	asm volatile("int $0x21"
	             : "=a"(refused)
	             : "a"(0x2b00), "c"(n[0]), "d"(n[1] << 8 | n[2])
	             : "memory");
	std::uint64_t seconds = n[3] * 3600 + n[4] * 60 + n[5];
	std::uint64_t ticks = (seconds * 1193180 + 65535) >> 16;
	asm volatile("int $0x1a"
	             :
	             : "a"(0x0100), "c"(static_cast<std::uint32_t>(ticks >> 16)),
	               "d"(static_cast<std::uint32_t>(ticks & 0xffff))
	             : "memory");
	return refused != 0 ? 1 : 0;
}
