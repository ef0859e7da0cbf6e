// SPDX-License-Identifier: ISC
// A run's outcome, and what it must print for the second it was seeded
// with: one the test set the run's clock to, or, where nothing can set
// it, any second its own clock showed from before the run to after it.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "oracle.h"

// The seconds a test sets a run's clock to: an ordinary one, one whose
// low 16 bits are 0, and the last of 2038's 32-bit count, whose low 16
// bits are 65535.
constexpr std::int64_t setseconds[] = {1766577600, 1766588416, 2147483647};

struct Result {
	std::string out, err;
	int status = -1; // the exit status, or 128 + the signal that ended it
};

// Checks that the run printed expected(offset) for the offset that the
// seed of one of the seconds from to to draws in a file of length bytes,
// with status 0 and no error text.
template <typename Expected>
void expectseeded(const Result &r, const std::string &what, std::int64_t from, std::int64_t to,
                  std::int64_t length, Expected expected)
{
	bool found = false;
	for (std::int64_t second = from; second <= to && !found; ++second)
		found = r.out == expected(drawnoffset(static_cast<std::uint16_t>(second), length));
	EXPECT_TRUE(found) << what << " printed the entry of no second from " << from << " to " << to
	                   << ": " << r.out;
	EXPECT_EQ(r.status, 0) << what;
	EXPECT_EQ(r.err, "") << what;
}

// Calls run() once, on the machine's clock, and checks it as above for the
// seconds the clock showed meanwhile. A run may read the clock that moves
// at each tick (time()) or the exact one (clock_gettime(CLOCK_REALTIME),
// which std::chrono::system_clock reads), and the first can be a tick
// behind the second: the window opens on the first and closes on the
// second, so that it holds whatever the run read.
template <typename Run, typename Expected>
void expectsecond(const std::string &what, std::int64_t length, Run run, Expected expected)
{
	std::time_t before = std::time(nullptr);
	Result r = run();
	auto after = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
	expectseeded(r, what, before, after.time_since_epoch().count(), length, expected);
}
