// SPDX-License-Identifier: ISC
// The generator and the offset draw against values worked out by hand
// from the rule: state = state * 22695477 + 1 (mod 2^32), a draw its bits
// 16 to 30, two draws modulo 32767 the digits of a number in base 32767.
#include "offset.h"

#include <gtest/gtest.h>

namespace {

// Seeds and their two draws, among them draws of 32767.
const struct {
	std::uint16_t seed;
	int first, second;
} knowndraws[] = {
	{0, 0, 346},
	{1, 346, 130},
	{2, 692, 32682},
	{65535, 19674, 22826},
	{3501, 32767, 31751},
	{33429, 9542, 32767},
	{10503, 32766, 29026},
};

TEST(Generator, KnownDraws)
{
	for (auto k : knowndraws) {
		seed(k.seed);
		EXPECT_EQ(draw(), k.first) << "seed " << k.seed;
		EXPECT_EQ(draw(), k.second) << "seed " << k.seed;
	}
	// A new seed starts afresh, whatever was drawn before.
	seed(0);
	draw();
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
		{65535, reach + 1, 19674LL * 32767 + 22826},
		{65535, 4096, (19674LL * 32767 + 22826) % 4096},
		// A draw of 32767 is the digit 0.
		{3501, past4g, 31751},
		{3501, 31751, 0},
		{33429, past4g, 9542LL * 32767},
		// The largest value any seed makes, below the reach.
		{10503, reach, 32766LL * 32767 + 29026},
		{10503, INT64_MAX, 32766LL * 32767 + 29026},
	};
	for (auto c : cases) {
		seed(c.seed);
		EXPECT_EQ(drawoffset(c.length), c.offset)
			<< "seed " << c.seed << ", length " << c.length;
	}
}

// Over every seed the two draws are the digits, a draw of 32767 counting
// as 0, and the value never passes the reach.
TEST(Offset, EverySeedGivesItsDigitsWithinTheReach)
{
	for (int s = 0; s < seeds; ++s) {
		seed(static_cast<std::uint16_t>(s));
		int high = draw() % 32767;
		int low = draw() % 32767;
		seed(static_cast<std::uint16_t>(s));
		std::int64_t value = drawoffset(reach + 1);
		ASSERT_EQ(value, high * 32767LL + low) << "seed " << s;
		ASSERT_LE(value, reach) << "seed " << s;
	}
}

} // namespace
