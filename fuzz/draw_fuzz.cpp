// SPDX-License-Identifier: ISC
// The offset draw for any file length (the input's first eight bytes):
// seeds whose values were worked out by hand give those values modulo the
// length, and every seed of the sixteenth the ninth byte picks gives an
// offset inside the file that is its value past the reach modulo the
// length.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "offset.h"

namespace {

// Seeds and the values they draw, worked out by hand from the rule.
const struct {
	std::uint16_t seed;
	std::int64_t value;
} known[] = {
	{0, 346},
	{1, 346LL * 32767 + 130},
	{3501, 31751},             // a first draw of 32767: the digit 0
	{33429, 9542LL * 32767},   // a second draw of 32767
	{10503, 32766LL * 32767 + 29026}, // the largest value of all seeds
};

// The offset that seed s draws in a file of length bytes.
std::int64_t offsetfor(int s, std::int64_t length)
{
	seed(static_cast<std::uint16_t>(s));
	return drawoffset(length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	if (size < 8)
		return 0;
	std::uint64_t bits;
	std::memcpy(&bits, data, sizeof bits);
	auto length = static_cast<std::int64_t>(bits >> 1);
	for (auto k : known)
		if (offsetfor(k.seed, length) != (length > 0 ? k.value % length : 0))
			abort();
	// One seed in sixteen, from the ninth byte on: every seed across inputs,
	// at some ten thousand inputs a second.
	int first = size > 8 ? data[8] % 16 : 0;
	for (int s = first; s < seeds; s += 16) {
		std::int64_t offset = offsetfor(s, length);
		if (length == 0 ? offset != 0
		                : offset < 0 || offset >= length || offset != offsetfor(s, reach + 1) % length)
			abort();
	}
	return 0;
}
