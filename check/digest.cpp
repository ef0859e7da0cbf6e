// SPDX-License-Identifier: ISC
// XXH3 is compiled here, from the one header xxHash is, so that every
// build of the check (Windows' among them) has it without a library.
#define XXH_IMPLEMENTATION
#include "digest.h"

#include <cerrno>
#include <cstring>

#include "system.h"

namespace
{

std::uint64_t seed = 0;

} // namespace

Failure drawseed()
{
	static const Failure drawn = [] {
		if (randomseed(seed))
			return Failure{};
		return Failure{Kind::randomfailed, std::strerror(errno)};
	}();
	return drawn;
}

XXH3_state_t seeded()
{
	drawseed();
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

long mixedread(void *from, std::int64_t offset, std::span<char> into)
{
	auto &m = *static_cast<Mixing *>(from);
	long got = m.file.read(m.file.from, offset, into);
	if (got > 0)
		mix(*m.digest, std::string_view(into.data(), static_cast<std::size_t>(got)));
	return got;
}
