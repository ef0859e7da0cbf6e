// SPDX-License-Identifier: ISC
// The run's random generator and the byte offset it draws.
#pragma once

#include <cstdint>

// Starts the generator afresh from seed.
void seed(std::uint16_t seed);

// Advances the generator: the next value, 0 to 32767.
int draw();

// Draws two values and turns them into an offset in [0, length); 0 for an
// empty file.
std::int64_t drawoffset(std::int64_t length);
