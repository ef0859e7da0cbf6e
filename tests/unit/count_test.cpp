// SPDX-License-Identifier: ISC
// The count of adagifer-check, entry by entry, against a count made here
// seed by seed from the rules of the draw and the window.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "check.h"
#include "checkfile.h"
#include "count.h"
#include "findings.h"
#include "fix.h"
#include "input.h"
#include "memfile.h"
#include "offset.h"
#include "oracle.h"

namespace {

// What the runs of every seed print from file, worked out here.
struct Expected {
	std::map<std::int64_t, int> runs, partial; // by the entry's "#"
	std::map<std::int64_t, std::int64_t> bytes;
	int nothing = 0, nohash = 0;
	int hashonly = 0; // runs that find a "#" and print none of its entry's bytes
};

Expected expected(const std::string &file, int runs)
{
	Expected x;
	std::size_t n = file.size();
	Ring ring = ringof(file);
	for (std::size_t i = 0; i < ring.hashes.size(); ++i)
		x.bytes[ring.hashes[i]] = ring.bytes[i];
	for (int s = 0; s < runs; ++s) {
		auto offset = static_cast<std::size_t>(
		        drawnoffset(static_cast<std::uint16_t>(s), static_cast<std::int64_t>(n)));
		auto [first, entry] = windowrun(file, offset);
		x.nothing += entry.empty() ? 1 : 0;
		if (first == std::string::npos) {
			++x.nohash;
			continue;
		}
		auto hash = static_cast<std::int64_t>((offset + first) % n);
		// They print nothing, and no entry.
		if (entry.empty() && x.bytes[hash] > 0) {
			++x.hashonly;
			continue;
		}
		++x.runs[hash];
		x.partial[hash] += static_cast<std::int64_t>(entry.size()) < x.bytes[hash] ? 1 : 0;
	}
	return x;
}

// A file longer than two chunks in which the window of one seed's run
// holds a "#" only on its last byte, at offset last: a long entry ends
// there.
std::string lasthashat(std::int64_t last)
{
	auto size = static_cast<std::int64_t>(windowsize);
	std::int64_t start = last - (size - 1);
	for (std::int64_t length = 2 * static_cast<std::int64_t>(chunksize);; ++length)
		for (int s = 0; s < seeds; ++s)
			if (drawnoffset(static_cast<std::uint16_t>(s), length) == start) {
				auto n = static_cast<std::size_t>(length);
				std::string file = entries(n + 100).substr(0, n);
				std::string entry(1000 + windowsize, 'L');
				entry.front() = entry.back() = '#';
				std::copy(entry.begin(), entry.end(), file.begin() + static_cast<std::ptrdiff_t>(start - 1000));
				return file;
			}
}

class Count : public Datafile {
protected:
	Counts c;
	std::vector<Counted> handed;

	Failure run(const std::string &file, int runs = seeds, std::size_t chunk = chunksize)
	{
		c = Counts();
		handed.clear();
		return count(
		        readerof(file), static_cast<std::int64_t>(file.size()), c,
		        [&](const Counted &counted) { handed.push_back(counted); }, runs, chunk);
	}

	// Counts file for the seeds 0 to runs - 1, in chunks of chunk bytes,
	// and holds what it hands over to x, the runs worked out here, and
	// the layout to the file's bytes.
	void expectcounted(const std::string &file, Expected x, int runs, std::size_t chunk = chunksize)
	{
		Failure failed = run(file, runs, chunk);
		ASSERT_FALSE(failed) << failed.why;
		ASSERT_EQ(handed.size(), x.bytes.size());
		std::map<std::int64_t, std::int64_t> lineof; // by each "#"
		for (std::int64_t at = 0, line = 1; at < static_cast<std::int64_t>(file.size()); ++at) {
			char b = file[static_cast<std::size_t>(at)];
			if (b == '#')
				lineof[at] = line;
			line += b == '\n' ? 1 : 0;
		}
		int counted = 0;
		for (std::size_t i = 0; i < handed.size(); ++i) {
			const Counted &e = handed[i];
			auto at = static_cast<std::size_t>(e.e.hashat);
			// In file order, the wrap-around entry last.
			EXPECT_EQ(e.wrap, i + 1 == handed.size());
			EXPECT_EQ(e.index, static_cast<std::int64_t>(i + 1));
			EXPECT_EQ(e.e.bytes, x.bytes[e.e.hashat]) << at;
			EXPECT_EQ(e.runs, x.runs[e.e.hashat]) << at;
			EXPECT_EQ(e.partial, x.partial[e.e.hashat]) << at;
			EXPECT_EQ(e.e.line, lineof[e.e.hashat]) << at;
			// A "#" right after the byte order mark starts its line.
			bool starts = at == 0 || file[at - 1] == '\n' || file[at - 1] == '#' ||
			              (at == bom.size() && file.starts_with(bom));
			EXPECT_EQ(e.e.midline, !starts) << at;
			counted += e.runs;
		}
		EXPECT_EQ(counted + x.nohash + x.hashonly, runs);
		EXPECT_EQ(c.hashonly, x.hashonly);
		EXPECT_EQ(c.runs, runs);
		EXPECT_EQ(c.nothing, x.nothing);
		EXPECT_EQ(c.nohash, x.nohash);
		EXPECT_EQ(c.entries, static_cast<std::int64_t>(handed.size()));
		EXPECT_EQ(c.layout.bom, file.starts_with(bom));
		EXPECT_EQ(c.layout.hashes, std::count(file.begin(), file.end(), '#'));
		EXPECT_EQ(c.layout.lf, std::count(file.begin(), file.end(), '\n'));
	}
};

TEST_F(Count, EveryEntrysRunsAsTheyAreDrawn)
{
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
		// Windows that end on the "#", and a zero right after one.
		std::string("#").append(4095, 'x').append("\n"),
		std::string("#a\n#\0b\n#c\n", 10),
		// Chunks, and windows across their edges: one that ends on the
		// first chunk's last byte, one on the next chunk's first.
		entries(2 * chunksize + 3000),
		lasthashat(static_cast<std::int64_t>(chunksize) - 1),
		lasthashat(static_cast<std::int64_t>(chunksize)),
	};
	// All the seeds, and a few: a small file then shows entries that no
	// run prints and more entries than runs.
	for (int runs : {seeds, 256})
		for (const std::string &file : cases) {
			SCOPED_TRACE(file.substr(0, 20) + " with " + std::to_string(runs) + " runs");
			expectcounted(file, expected(file, runs), runs);
		}
}

// Read in chunks of any size, the count is the same: windows and entries
// that cross the chunks' edges, the file's last bytes, read first and
// taken in pieces, and the first piece scanned a byte or two long, with
// a byte order mark before it. All the seeds, so that the runs at a small
// file's last offsets, whose windows take the most of its start, are run.
TEST_F(Count, ChunksOfAnySize)
{
	std::vector<std::string> files;
	std::string marked(bom);
	// Of each length, entries and the same behind a mark.
	for (std::size_t size : {100U, 4095U, 4096U, 4097U, 8190U, 8191U, 8192U, 8193U, 20000U}) {
		files.push_back(entries(size).substr(0, size));
		files.push_back(marked + files.back().substr(0, size - marked.size()));
	}
	files.push_back(marked + "#" + std::string(8191, 'L') + "\r\n#a\r\n");
	// Every byte a "#": each run's entry closes right after its "#".
	files.push_back(std::string(9000, '#'));
	for (const std::string &file : files) {
		Expected x = expected(file, seeds);
		for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{300}, std::size_t{4095},
		                          std::size_t{4096}, std::size_t{4097}, chunksize}) {
			SCOPED_TRACE(std::to_string(file.size()) + (file.starts_with(bom) ? " with a mark" : "") +
			             " in chunks of " + std::to_string(chunk));
			expectcounted(file, x, seeds, chunk);
		}
	}
}

TEST_F(Count, FilesWithoutEntries)
{
	// Every run of an empty file finds no "#" and prints nothing.
	ASSERT_FALSE(run(""));
	EXPECT_TRUE(handed.empty());
	EXPECT_EQ(c.entries, 0);
	EXPECT_EQ(c.nohash, seeds);
	EXPECT_EQ(c.nothing, seeds);
	ASSERT_FALSE(run("no hash at all\n"));
	EXPECT_TRUE(handed.empty());
	EXPECT_EQ(c.nohash, seeds);
	EXPECT_EQ(c.head.bytes, 15);
}

TEST_F(Count, TheSummarysTallies)
{
	ASSERT_FALSE(run("#A\n#BBBB\n#\n#CC\n"));
	EXPECT_EQ(c.shortest.e.hashat, 9);
	EXPECT_EQ(c.longest.e.hashat, 3);
	// The empty wrap-around entry is neither printed most nor least.
	ASSERT_FALSE(run("#A\n#B\n#"));
	EXPECT_EQ(c.most.e.hashat, 3);
	EXPECT_EQ(c.least.e.hashat, 0);
	EXPECT_EQ(c.wrap.e.bytes, 0);
}

// The runs landing in an entry, and those of them that print nothing.
TEST_F(Count, Landing)
{
	std::string file = entries(2000) + "#" + std::string(5000, 'L') + "\n#after\n" + entries(2000);
	ASSERT_FALSE(run(file));
	auto hash = static_cast<std::int64_t>(entries(2000).size());
	const Counted *longone = nullptr;
	for (const Counted &e : handed)
		if (e.e.hashat == hash)
			longone = &e;
	ASSERT_NE(longone, nullptr);
	int runs = 0, nothing = 0;
	auto n = static_cast<std::int64_t>(file.size());
	for (int s = 0; s < seeds; ++s) {
		std::int64_t o = drawnoffset(static_cast<std::uint16_t>(s), n);
		if (o > hash && o <= hash + 5002) {
			++runs;
			nothing += windowentry(file, static_cast<std::size_t>(o)).empty() ? 1 : 0;
		}
	}
	EXPECT_GT(nothing, 0);
	EXPECT_EQ(landing(c, longone->e), std::make_pair(runs, nothing));
}

// A file shorter than its stated length: where its last bytes, read
// first, are there in part, it ends where they do; where none of them
// are, it ends before them; else where the chunk read comes up short.
TEST_F(Count, AFileThatReadsShortHasChanged)
{
	std::string small = "#A\n#B\n", longer = entries(3 * chunksize);
	auto size = static_cast<std::int64_t>(longer.size());
	struct {
		const std::string &file;
		std::int64_t had;
		std::string why;
	} cases[] = {
		{small, 100, "it ends at byte 6 of the 100 it had"},
		{longer, size + 100, "it ends at byte " + std::to_string(size) + " of the " +
		                             std::to_string(size + 100) + " it had"},
		{longer, 4 * size, "it ends at byte " + std::to_string(4 * size - 4095) +
		                           " or before, of the " + std::to_string(4 * size) + " it had"},
	};
	for (const auto &k : cases) {
		Failure failed = count(readerof(k.file), k.had, c, [](const Counted &) {});
		EXPECT_EQ(failed.kind, Kind::changed);
		EXPECT_EQ(failed.why, k.why);
		c = Counts();
	}
}

// A run reads a file whose stated length is 0 at offset 0 all the same,
// and prints from it: the check says it cannot count such a file.
TEST(Counting, AStatedLengthOfZeroThatReadsAsBytes)
{
	Memfile m{"Linux version #1 SMP\n"};
	Counts c;
	EXPECT_EQ(count(memreader(m), 0, c, [](const Counted &) {}).kind, Kind::notafile);
	Fixed x;
	EXPECT_EQ(fix(memreader(m), 0, false, x).kind, Kind::notafile);
	// An empty file reads as nothing, to the count and to --fix.
	Memfile empty{""};
	EXPECT_FALSE(count(memreader(empty), 0, c, [](const Counted &) {}));
	Fixed y;
	EXPECT_FALSE(fix(memreader(empty), 0, false, y));
}

// A read that fails at the file's first byte, inside a chunk that no
// run's window reads (the scan's), and in a run's window: each time the
// count says cannot-read, the check ends with 2, and --fix has nothing to
// write.
TEST(Counting, AReadThatFailsAnywhere)
{
	std::string file = entries(4 * chunksize);
	auto length = static_cast<std::int64_t>(file.size());
	constexpr int runs = 16;
	std::vector<std::int64_t> starts;
	starts.reserve(runs);
	for (int s = 0; s < runs; ++s)
		starts.push_back(drawnoffset(static_cast<std::uint16_t>(s), length));
	auto inwindow = [&](std::int64_t at) {
		for (std::int64_t o : starts)
			if (at >= o && at < o + static_cast<std::int64_t>(windowsize))
				return true;
		return false;
	};
	std::int64_t scanned = 3 * static_cast<std::int64_t>(chunksize) + 1000;
	while (inwindow(scanned))
		++scanned;
	std::int64_t windowed = starts[5] + 100;
	for (std::int64_t at : {std::int64_t{0}, scanned, windowed}) {
		SCOPED_TRACE(at);
		Memfile m{file, at};
		Counts c;
		Findings f;
		Failure failed = count(
		        memreader(m), length, c, [&](const Counted &e) { judgeentry(f, c, e); }, runs);
		EXPECT_EQ(failed.kind, Kind::cannotread);
		EXPECT_EQ(messages[ordinal(failed.kind)].level, Level::error);
		EXPECT_NE(failed.why.find(std::strerror(EIO)), std::string::npos) << failed.why;
		for (bool frompercent : {false, true}) {
			Fixed x;
			EXPECT_EQ(fix(memreader(m), length, frompercent, x).kind, Kind::cannotread);
			EXPECT_EQ(x.length, 0);
			EXPECT_EQ(x.scratch.fd, -1);
		}
	}
}

// One pass serves every window: the count reads each byte of the file
// once, in a few reads, one for its last bytes and one for each chunk,
// and a count whose stamp cannot vouch for it twice.
TEST(Counting, EachByteIsReadOnce)
{
	for (std::size_t size : {std::size_t{3}, std::size_t{5000}, std::size_t{12000}, 3 * chunksize + 5000}) {
		std::string file = entries(size);
		auto length = static_cast<std::int64_t>(file.size());
		for (bool racy : {false, true}) {
			SCOPED_TRACE(std::to_string(length) + (racy ? " racy" : ""));
			Memfile m{file};
			Counts c;
			ASSERT_FALSE(countread(memreader(m), length, racy, c, [](const Counted &) {}));
			EXPECT_EQ(m.taken, (racy ? 2 : 1) * length);
			long chunks = static_cast<long>((file.size() + chunksize - 1) / chunksize);
			EXPECT_LE(m.reads, (racy ? 2 : 1) * (chunks + 1));
		}
	}
}

// A capital letter moved 64 bytes on after the count's reading: a count
// whose stamp cannot vouch for it reads once more and says the file
// changed; one whose stamp can reads once, as count does, and so counts
// what it read. Unchanged, the second reading changes nothing counted.
TEST(Counting, ARacyStampReadsTwice)
{
	const auto [one, other] = capitalmoved();
	auto length = static_cast<std::int64_t>(one.size());
	auto ignore = [](const Counted &) {};
	Memfile m{one};
	Counts once;
	ASSERT_FALSE(count(memreader(m), length, once, ignore));
	long reads = m.reads;
	for (bool racy : {true, false}) {
		Switching s{{one}, {other}, static_cast<int>(reads) + 1};
		Counts c;
		Failure failed = countread({switching, &s}, length, racy, c, ignore);
		EXPECT_EQ(static_cast<bool>(failed), racy);
		if (racy) {
			EXPECT_EQ(failed.kind, Kind::changed);
		}
		EXPECT_EQ(failed.why, racy ? "its bytes changed meanwhile" : "");
		EXPECT_EQ(s.reads > reads, racy);
	}
	Memfile same{one};
	Counts c;
	std::vector<Counted> handed;
	ASSERT_FALSE(countread(memreader(same), length, true, c,
	                       [&](const Counted &e) { handed.push_back(e); }));
	EXPECT_GT(same.reads, reads);
	Expected x = expected(one, seeds);
	ASSERT_EQ(handed.size(), 1U);
	EXPECT_EQ(handed[0].runs, x.runs[0]);
	EXPECT_EQ(handed[0].partial, x.partial[0]);
	EXPECT_EQ(c.nothing, x.nothing);
}

class Stamps : public Datafile {};

// The stamp of a file dated an hour ago vouches for its reading; one
// written within the last second, or dated ahead, does not.
TEST_F(Stamps, RacyWithinASecondOfOpening)
{
	readerof("#a\n");
	using namespace std::chrono;
	auto nowish = std::filesystem::file_time_type::clock::now();
	std::pair<std::filesystem::file_time_type, bool> cases[] = {
	        {nowish - hours(1), false},
	        {nowish - seconds(30), false},
	        {nowish, true},
	        {nowish + hours(1), true},
	};
	for (const auto &[when, meant] : cases) {
		std::filesystem::last_write_time(dir / "data", when);
		Input in;
		ASSERT_FALSE(openinput((dir / "data").string().c_str(), in));
		EXPECT_EQ(racy(in), meant);
	}
}

} // namespace
