// SPDX-License-Identifier: ISC
// The generator and the offset draw, for every one of the 65536 seeds and
// any file length (the input's first eight bytes), against the draw
// worked out independently from its rule.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "offset.h"
#include "oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	if (size < 8)
		return 0;
	std::uint64_t bits;
	std::memcpy(&bits, data, sizeof bits);
	auto length = static_cast<std::int64_t>(bits >> 1);
	for (int s = 0; s < 65536; ++s) {
		auto key = static_cast<std::uint16_t>(s);
		seed(key);
		std::int64_t offset = drawoffset(length);
		if (length == 0 ? offset != 0
		                : offset < 0 || offset >= length || offset != drawnoffset(key, length))
			abort();
	}
	return 0;
}
