// SPDX-License-Identifier: ISC
// The count of adagifer-check, entry by entry, against a count made here
// seed by seed from the rules of the draw and the window.
#include <map>
#include <string>
#include <vector>

#include "checkfile.h"
#include "count.h"
#include "offset.h"
#include "oracle.h"

namespace {

// What the runs of every seed print from file, worked out here.
struct Expected {
	// An entry that no seed reached has no key here until a lookup adds it with 0.
	std::map<std::int64_t, int> seeds, cut; // by the entry's "#"
	// Holds a key for every "#", so its size is the number of entries.
	std::map<std::int64_t, std::int64_t> bytes;
	// nothing includes nohash: it also counts runs that pick an empty entry. In #A#B#, offsets 3
	// and 4 add to nothing alone.
	int nothing = 0, nohash = 0;
};

Expected expected(const std::string &file)
{
	Expected x;
	std::size_t n = file.size();
	std::vector<std::size_t> hashes;
	for (std::size_t i = 0; i < n; ++i)
		if (file[i] == '#')
			hashes.push_back(i);
	for (std::size_t i = 0; i < hashes.size(); ++i)
		x.bytes[static_cast<std::int64_t>(hashes[i])] = static_cast<std::int64_t>(
		        (i + 1 < hashes.size() ? hashes[i + 1] : hashes[0] + n) - hashes[i] - 1);
	for (int s = 0; s < seeds; ++s) {
		auto offset = static_cast<std::size_t>(
		        drawnoffset(static_cast<std::uint16_t>(s), static_cast<std::int64_t>(n)));
		std::string entry = windowentry(file, offset);
		x.nothing += entry.empty() ? 1 : 0;
		std::size_t first = windowtext(file, offset).find('#');
		if (first == std::string::npos) {
			++x.nohash;
			continue;
		}
		// Taken modulo the length because the window may have found its "#" after going on at the
		// file's start.
		auto hash = static_cast<std::int64_t>((offset + first) % n);
		++x.seeds[hash];
		x.cut[hash] += static_cast<std::int64_t>(entry.size()) < x.bytes[hash] ? 1 : 0;
	}
	return x;
}

class Count : public Datafile {
protected:
	Counts c;
	std::vector<Counted> handed;

	bool run(const std::string &file)
	{
		// Cleared first, so that a test can count several files in turn without adding to the last
		// one's results.
		c = Counts();
		handed.clear();
		return count(open(file), static_cast<std::int64_t>(file.size()), c,
		             [&](const Counted &x) { handed.push_back(x); });
	}
};

TEST_F(Count, EveryEntrysRunsAsTheyAreDrawn)
{
	// Longer than the 4096-byte window, so some runs that start inside it meet no "#".
	std::string big(5000, 'L');
	const std::string cases[] = {
		"#A#B#",
		"X#A#B",
		"#A\n#B\n",
		entries(200000), // more entries than seeds
		entries(300) + "#" + big + "\n#after\n" + entries(300),
		std::string("#one\n\0two\n#three\n", 17) + entries(5000),
		"only #one entry\n",
		std::string("#").append(10000, 'x'),
		std::string(20000, '\n') + "#short",
		std::string("#").append(3000, 'a').append("\n#").append(2000, 'b').append("\n#c\n"),
	};
	// The cases reach the window's limits: after 20000 line ends, #short is 20005 bytes on the
	// ring, so every run that prints it is cut.
	for (const std::string &file : cases) {
		SCOPED_TRACE(file.substr(0, 20));
		ASSERT_TRUE(run(file)) << c.why;
		Expected x = expected(file);
		// Checked before the loop; a missing entry would otherwise go unnoticed there.
		ASSERT_EQ(handed.size(), x.bytes.size());
		int runs = 0;
		for (std::size_t i = 0; i < handed.size(); ++i) {
			const Counted &e = handed[i];
			// In file order, the wrap-around entry last.
			EXPECT_EQ(e.wrap, i + 1 == handed.size());
			EXPECT_EQ(e.index, static_cast<std::int64_t>(i + 1));
			EXPECT_EQ(e.e.bytes, x.bytes[e.e.hash]) << e.e.hash;
			EXPECT_EQ(e.seeds, x.seeds[e.e.hash]) << e.e.hash;
			EXPECT_EQ(e.cut, x.cut[e.e.hash]) << e.e.hash;
			runs += e.seeds;
		}
		// Each seed either picks one entry or finds no "#", so the two must add up to all seeds.
		EXPECT_EQ(runs + x.nohash, seeds);
		EXPECT_EQ(c.nothing, x.nothing);
		EXPECT_EQ(c.nohash, x.nohash);
		EXPECT_EQ(c.entries, static_cast<std::int64_t>(handed.size()));
	}
}

TEST_F(Count, FilesWithoutEntries)
{
	ASSERT_TRUE(run(""));
	EXPECT_TRUE(handed.empty());
	EXPECT_EQ(c.entries, 0);
	ASSERT_TRUE(run("no hash at all\n"));
	EXPECT_TRUE(handed.empty());
	EXPECT_EQ(c.nohash, seeds);
	// Without a "#", the head is the whole file, 15 bytes.
	EXPECT_EQ(c.head.bytes, 15);
}

TEST_F(Count, TheSummarysTallies)
{
	ASSERT_TRUE(run("#A\n#BBBB\n#\n#CC\n"));
	// The "#" at 0, 3, 9 and 11 have 2, 5, 1 and 3 bytes.
	EXPECT_EQ(c.shortest.e.hash, 9);
	EXPECT_EQ(c.longest.e.hash, 3);
	// The empty wrap-around entry is neither printed most nor least.
	ASSERT_TRUE(run("#A\n#B\n#"));
	// Of seven offsets, 1 to 3 lead to the "#" at 3 and only 0 to the one at 0. Offsets 4 to 6
	// lead to the empty entry, which would otherwise tie for most.
	EXPECT_EQ(c.most.e.hash, 3);
	EXPECT_EQ(c.least.e.hash, 0);
	EXPECT_EQ(c.wrap.e.bytes, 0);
}

// The runs landing in an entry, and those of them that print nothing.
TEST_F(Count, Landing)
{
	std::string file = entries(2000) + "#" + std::string(5000, 'L') + "\n#after\n" + entries(2000);
	ASSERT_TRUE(run(file));
	auto hash = static_cast<std::int64_t>(entries(2000).size());
	// Points into handed, so the file must not be counted again while it is in use.
	const Counted *longone = nullptr;
	for (const Counted &e : handed)
		if (e.e.hash == hash)
			longone = &e;
	ASSERT_NE(longone, nullptr);
	int runs = 0, nothing = 0;
	auto n = static_cast<std::int64_t>(file.size());
	for (int s = 0; s < seeds; ++s) {
		std::int64_t o = drawnoffset(static_cast<std::uint16_t>(s), n);
		// Landing means starting after the entry's "#", up to and including the next one, 5002
		// bytes on. From the first 907 of these offsets the window ends before or right at that
		// next "#", so the run prints nothing.
		if (o > hash && o <= hash + 5002) {
			++runs;
			nothing += windowentry(file, static_cast<std::size_t>(o)).empty() ? 1 : 0;
		}
	}
	// Makes sure the file really has such runs, or the comparison below would prove little.
	EXPECT_GT(nothing, 0);
	EXPECT_EQ(landing(c, longone->e), std::make_pair(runs, nothing));
}

TEST_F(Count, AFileThatReadsShortHasChanged)
{
	std::string file = "#A\n#B\n";
	// Calls count directly, since run would pass the true length, 6, and not the 100 claimed here.
	EXPECT_FALSE(count(open(file), 100, c, [](const Counted &) {}));
	EXPECT_EQ(c.failed, changed);
}

} // namespace
