// SPDX-License-Identifier: ISC
// The seeds the check's fuzz targets count.
#pragma once

#include <cstdlib>

#include "offset.h"

// The first 128 seeds, so that small inputs reach what large files do
// (entries no run lands in, more entries than runs), or as many as
// ADAGIFER_FUZZ_SEEDS says: 65536, all of them, replays a corpus as the
// program's users see it. Any other count stops the target.
inline int fuzzseeds()
{
	const char *given = std::getenv("ADAGIFER_FUZZ_SEEDS");
	long n = given != nullptr ? std::strtol(given, nullptr, 10) : 128;
	if (n < 1 || n > seeds)
		std::abort();
	return static_cast<int>(n);
}
