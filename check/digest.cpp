// SPDX-License-Identifier: ISC
// XXH3 is compiled here, from the one header xxHash is, so that every
// build of the check (Windows' among them) has it without a library.
#define XXH_IMPLEMENTATION
#include "digest.h"

#include "system.h"

XXH3_state_t seeded()
{
	static const std::uint64_t seed = randomseed();
	// Zeroed: its first reset reads it.
	XXH3_state_t state{};
	XXH3_64bits_reset_withSeed(&state, seed);
	return state;
}

void mix(Digest &d, std::uint64_t value)
{
	XXH3_64bits_update(&d.state, &value, sizeof value);
}

void mix(Digest &d, std::string_view bytes)
{
	XXH3_64bits_update(&d.state, bytes.data(), bytes.size());
}

std::uint64_t sum(const Digest &d)
{
	return XXH3_64bits_digest(&d.state);
}
