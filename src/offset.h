// SPDX-License-Identifier: ISC
// The run's random generator and the byte offset it draws.
#pragma once

#include <cstdint>

// A run seeds from the clock's low 16 bits: every run is one of these.
constexpr int seeds = 65536;

// The largest value two draws make, 32767 * 32767 - 1: no offset is
// ever drawn past it, however long the file.
constexpr std::int64_t reach = std::int64_t{32767} * 32767 - 1;

// Starts the generator afresh from value, the run's seed.
void seed(std::uint16_t value);

// Advances the generator: the next value, 0 to 32767.
int draw();

// Draws two values and turns them into an offset in [0, length); 0 for an
// empty file.
std::int64_t drawoffset(std::int64_t length);
