// SPDX-License-Identifier: ISC
// offsets LENGTH FIRST COUNT: the offset a run draws in a file of LENGTH
// bytes at each of COUNT clock seconds from FIRST, one a line, by the
// program's own generator (built with src/offset.cpp).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "offset.h"

int main(int argc, char **argv)
{
	if (argc != 4) {
		std::fputs("usage: offsets LENGTH FIRST COUNT\n", stderr);
		return 2;
	}
	std::int64_t length = std::strtoll(argv[1], nullptr, 10);
	std::int64_t first = std::strtoll(argv[2], nullptr, 10);
	std::int64_t count = std::strtoll(argv[3], nullptr, 10);
	for (std::int64_t t = first; t < first + count; ++t) {
		// The run keeps the clock's low 16 bits, as main does.
		seed(static_cast<std::uint16_t>(t));
		std::printf("%lld\n", static_cast<long long>(drawoffset(length)));
	}
	return 0;
}
