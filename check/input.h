// SPDX-License-Identifier: ISC
// The data file as adagifer-check and its --fix open it: its handle, its
// length and its stamp, taken before the first read, against which the
// file is held after the last.
#pragma once

#include <cstdint>

#include "system.h"

struct Input {
	int handle = -1;
	std::int64_t length = 0;
	Stamp before; // the file as it stood when opened
};

// Opens the data file at path: false once it has said why it cannot
// (cannot-open, not-a-file).
bool openinput(const char *path, Input &in);

// Whether the open file is still the one it was when opened, unchanged,
// its length the one measured then: where not, says so (changed), as of
// path.
bool unchanged(const char *path, const Input &in);
