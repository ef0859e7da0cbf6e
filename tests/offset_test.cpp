// SPDX-License-Identifier: ISC
#include "offset.h"

#include <gtest/gtest.h>

namespace {

TEST(Generator, KnownDraws)
{
	seed(0);
	EXPECT_EQ(draw(), 0);
	EXPECT_EQ(draw(), 346);
	seed(1);
	EXPECT_EQ(draw(), 346);
	EXPECT_EQ(draw(), 130);
	seed(0);
	EXPECT_EQ(draw(), 0);
}

TEST(Offset, IsTheTwoDigitValueModuloTheLength)
{
	const std::int64_t seed1 = 346LL * 32767 + 130;
	const std::int64_t past4g = (1LL << 32) + 5;
	struct {
		std::uint16_t seed;
		std::int64_t length, offset;
	} cases[] = {
		{0, 1, 0},
		{0, 346, 0},
		{0, 347, 346},
		{0, past4g, 346},
		{1, 1000, seed1 % 1000},
		{1, seed1, 0},
		{1, seed1 + 1, seed1},
		{1, past4g, seed1},
		{1, 5LL << 30, seed1},
		{1, 0, 0},
	};
	for (auto c : cases) {
		seed(c.seed);
		EXPECT_EQ(drawoffset(c.length), c.offset)
			<< "seed " << c.seed << ", length " << c.length;
	}
}

// A draw of 32767 is the digit 0: over all seeds, the value stays below
// 32767 * 32767 and the seeds whose first draw is 32767 give the second
// draw alone.
TEST(Offset, DigitsAreTakenModulo32767)
{
	const std::int64_t huge = 1LL << 40;
	int maxed = 0;
	for (int s = 0; s < 65536; ++s) {
		seed(static_cast<std::uint16_t>(s));
		int high = draw();
		int low = draw();
		seed(static_cast<std::uint16_t>(s));
		std::int64_t value = drawoffset(huge);
		ASSERT_LT(value, 32767LL * 32767);
		if (high == 32767) {
			EXPECT_EQ(value, low) << "seed " << s;
			++maxed;
		}
		if (low == 32767) {
			EXPECT_EQ(value, high * 32767LL) << "seed " << s;
			++maxed;
		}
	}
	EXPECT_GT(maxed, 0);
}

} // namespace
