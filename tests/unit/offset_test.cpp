// SPDX-License-Identifier: ISC
// The generator and the offset draw against values worked out apart from
// the code: seeds 0 and 1 by hand from the rule, the rest by a throwaway
// Python loop over the same rule, pasted here as numbers. The rule: state
// = state * 22695477 + 1 (mod 2^32) from state = seed, a draw the state's
// bits 16 to 30, the value (first % 32767) * 32767 + second % 32767, the
// offset the value modulo the file's length.
#include "offset.h"

#include <gtest/gtest.h>

#include "oracle.h"

namespace {

// The lengths the table gives offsets for: 32767 shows the second digit
// alone, and the last lies past 2^31, where only the value is left.
constexpr std::int64_t lengths[] = {1000, 4096, 32767, (std::int64_t{1} << 31) + 7};

// The largest value of all the seeds, 10503's, just below the reach.
constexpr std::int64_t largest = 1073672548;

// Seeds, their two draws, the value and its offsets in files of lengths.
// 3501 and 7002 draw 32767 first, 33429 and 57284 second: it counts as 0.
const struct {
	std::uint16_t seed;
	int first, second;
	std::int64_t value, offsets[std::size(lengths)];
} known[] = {
	{0, 0, 346, 346, {346, 346, 346, 346}},
	{1, 346, 130, 11337512, {512, 3880, 130, 11337512}},
	{2, 692, 32682, 22707446, {446, 3318, 32682, 22707446}},
	{3501, 32767, 31751, 31751, {751, 3079, 31751, 31751}},
	{7002, 32767, 30389, 30389, {389, 1717, 30389, 30389}},
	{33429, 9542, 32767, 312662714, {714, 2746, 0, 312662714}},
	{57284, 13124, 32767, 430034108, {108, 3260, 0, 430034108}},
	{10503, 32766, 29026, 1073672548, {548, 356, 29026, 1073672548}},
	{65535, 19674, 22826, 644680784, {784, 3152, 22826, 644680784}},
};

TEST(Generator, KnownDraws)
{
	for (const auto &k : known) {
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

TEST(Offset, IsTheValueModuloTheLength)
{
	for (const auto &k : known) {
		for (std::size_t i = 0; i < std::size(lengths); ++i) {
			seed(k.seed);
			EXPECT_EQ(drawoffset(lengths[i]), k.offsets[i])
				<< "seed " << k.seed << ", length " << lengths[i];
		}
		// At the value's own length and past it, and in no file at all.
		const std::int64_t around[][2] = {
			{k.value, 0},       {k.value + 1, k.value}, {reach + 1, k.value},
			{(std::int64_t{1} << 32) + 5, k.value}, {INT64_MAX, k.value}, {1, 0}, {0, 0},
		};
		for (const auto &[length, offset] : around) {
			seed(k.seed);
			EXPECT_EQ(drawoffset(length), offset) << "seed " << k.seed << ", length " << length;
		}
	}
}

// Every seed draws the offset that oracle.h works out from the rule, and
// none passes the largest value, which lies within the reach.
TEST(Offset, EverySeedAsTheRuleSays)
{
	for (int s = 0; s < seeds; ++s) {
		auto value = static_cast<std::uint16_t>(s);
		seed(value);
		std::int64_t offset = drawoffset(reach + 1);
		ASSERT_EQ(offset, drawnoffset(value, reach + 1)) << "seed " << s;
		ASSERT_LE(offset, largest) << "seed " << s;
	}
	EXPECT_LE(largest, reach);
}

} // namespace
