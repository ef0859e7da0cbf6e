// SPDX-License-Identifier: ISC
// What one reading of the data file read, mixed into one number by XXH3
// under a seed drawn afresh each run: two readings that read other bytes,
// or the same bytes in other places, tell so, though no time of the file's
// changed (a write through a mapping of it changes none until the system
// writes it back), and no change can be chosen to pass unseen without the
// seed.
#pragma once

#include <cstdint>
#include <string_view>

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include "entry.h"
#include "failure.h"

// Draws this run's seed from the system's random source, at the first
// call, whose answer every later call gives: random-failed, with what
// the system said, where it gives none, and then no digest is to be
// taken; else no failure.
Failure drawseed();

// A state begun with this run's seed, which drawseed has drawn.
XXH3_state_t seeded();

// A reading so far, begun with this run's seed.
struct Digest {
	XXH3_state_t state = seeded();
};

// Mixes `value` into `d`.
void mix(Digest &d, std::uint64_t value);

// Mixes `bytes` into `d`, in order: bytes handed over in runs mix as the
// same bytes handed over at once.
void mix(Digest &d, std::string_view bytes);

// The number `d` has come to.
std::uint64_t sum(const Digest &d);

// What a reading that reads otherwise than the first says.
constexpr const char *bytesmoved = "its bytes changed meanwhile";

// A reading of the file that mixes every byte it reads into a digest, a
// chunk at a time: a scan reads the file once, in order, so the digest
// is of the file's bytes and of where each of them stands.
struct Mixing {
	reader file;
	Digest *digest;
};

// Reads into `into` what the file holds at `offset`, as its reader does,
// through the Mixing that `from` points at, and mixes what it read into
// that Mixing's digest.
long mixedread(void *from, std::int64_t offset, std::span<char> into);
