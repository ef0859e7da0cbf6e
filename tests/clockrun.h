// SPDX-License-Identifier: ISC
// A run's outcome, and a run repeated until the clock holds still over it,
// so that the second it was seeded with is known.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "oracle.h"

struct Result {
	std::string out, err;
	int status = -1; // the exit status, or 128 + the signal that ended it
};

// Calls run() until the clock shows one second before and after it, and
// checks that it printed expected(offset) for the offset that second's
// seed draws in a file of length bytes, with status 0 and no error text.
template <typename Run, typename Expected>
void expectsecond(const std::string &what, std::int64_t length, Run run, Expected expected)
{
	for (int tries = 0; tries < 10; ++tries) {
		std::time_t before = std::time(nullptr);
		Result r = run();
		if (std::time(nullptr) != before)
			continue;
		EXPECT_EQ(r.out, expected(drawnoffset(static_cast<std::uint16_t>(before), length))) << what;
		EXPECT_EQ(r.status, 0) << what;
		EXPECT_EQ(r.err, "") << what;
		return;
	}
	ADD_FAILURE() << what << ": the clock never held still for a run";
}
