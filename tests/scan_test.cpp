// SPDX-License-Identifier: ISC
// The scan of adagifer-check: each entry with its index, place and bytes,
// handed over in order, and what it counts of the file as a whole.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "checkfile.h"
#include "memfile.h"
#include "scan.h"

namespace {

struct Seen {
	std::int64_t index, hashat, line, bytes;
	bool midline, toend;
	std::int64_t hashesthen; // layout.hashes when take was called
};

class Scan : public Datafile {
protected:
	Layout layout;
	std::vector<Seen> seen;
	std::string text;

	// Scans bytes: whether nothing stopped it.
	bool run(std::string_view bytes)
	{
		layout = Layout();
		seen.clear();
		text.clear();
		Entry entry;
		reader h = readerof(bytes);
		return scan(
		               h, static_cast<std::int64_t>(bytes.size()), layout, entry,
		               [&](const Entry &e, std::int64_t index) {
			               seen.push_back({index, e.hashat, e.line, e.bytes, e.midline, e.toend,
			                               layout.hashes});
		               },
		               [&](std::string_view t) { text += t; })
		               .kind == none;
	}
};

TEST_F(Scan, EntriesInOrderWithTheirIndexAndPlace)
{
	ASSERT_TRUE(run("head\n#A\n#B#\n#"));
	// The bytes before the first "#" are always handed over first.
	std::vector<std::vector<std::int64_t>> expected = {
		// index, hash, line, bytes, midline, toend, hashes then
		{0, -1, 1, 5, 0, 0, 0},
		{1, 5, 2, 2, 0, 0, 1},
		{2, 8, 3, 1, 0, 0, 2},
		{3, 10, 3, 1, 1, 0, 3},
		{4, 12, 4, 0, 0, 1, 4},
	};
	ASSERT_EQ(seen.size(), expected.size());
	for (std::size_t i = 0; i < seen.size(); ++i) {
		const Seen &s = seen[i];
		EXPECT_EQ((std::vector<std::int64_t>{s.index, s.hashat, s.line, s.bytes, s.midline, s.toend,
		                                     s.hashesthen}),
		          expected[i])
			<< i;
	}
	EXPECT_EQ(layout.hashes, 4);
	EXPECT_EQ(layout.midlines, 1);
	EXPECT_EQ(layout.lf, 3);
	// The text is the file less its "#".
	EXPECT_EQ(text, "head\nA\nB\n");

	ASSERT_TRUE(run(""));
	ASSERT_EQ(seen.size(), 1u);
	EXPECT_TRUE(seen[0].toend);
	EXPECT_EQ(seen[0].index, 0);
}

TEST_F(Scan, PastItsChunksEveryByteIsCounted)
{
	std::string file;
	for (int i = 0; i < 30000; ++i)
		file.append("#").append(std::to_string(i)).append("\r\n");
	ASSERT_TRUE(run(file));
	EXPECT_EQ(layout.hashes, 30000);
	EXPECT_EQ(layout.lf, 30000);
	EXPECT_EQ(layout.crlf, 30000);
	ASSERT_EQ(seen.size(), 30001u);
	std::int64_t bytes = 0;
	for (const Seen &s : seen)
		bytes += s.bytes;
	EXPECT_EQ(bytes + layout.hashes, static_cast<std::int64_t>(file.size()));
	EXPECT_EQ(seen.back().line, 30000);
}

TEST_F(Scan, AByteOrderMarkIsNoPartOfALine)
{
	ASSERT_TRUE(run("\xef\xbb\xbf#a\n#b\n#c\n"));
	EXPECT_TRUE(layout.bom);
	EXPECT_EQ(layout.midlines, 0);
	EXPECT_EQ(seen[0].bytes, 3);
	EXPECT_FALSE(seen[1].midline);
	// Elsewhere its bytes are text like any other.
	ASSERT_TRUE(run("#a\n\xef\xbb\xbf#b\n"));
	EXPECT_FALSE(layout.bom);
	EXPECT_EQ(layout.midlines, 1);
}

TEST_F(Scan, LinesOfPercentAndBlanks)
{
	struct {
		const char *file;
		std::int64_t percents;
	} cases[] = {
		{"a\n%\nb\n", 1},
		{"a\n%  \t\nb\n%\r\nc\n%", 3},
		{"a\n%\r", 1},
		{"a\n %\n%x\n%%\n#%\n", 0},
	};
	for (auto &c : cases) {
		ASSERT_TRUE(run(c.file));
		EXPECT_EQ(layout.percents, c.percents) << c.file;
	}
	EXPECT_TRUE(percentline("%\t \r"));
	EXPECT_FALSE(percentline("%a"));
	EXPECT_FALSE(percentline(std::string_view("%\0", 2)));
}

TEST_F(Scan, AFileThatEndsEarlyIsSaidToHaveChanged)
{
	Entry entry;
	reader h = readerof("#a\n");
	Failure failed = scan(h, 10, layout, entry, [](const Entry &, std::int64_t) {}, notext);
	EXPECT_EQ(failed.kind, changed);
	EXPECT_EQ(failed.why, "it ends at byte 3 of the 10 it had");
}

// A "#" that starts a line, and one right after it, which opens an empty
// entry: neither is inside a line, wherever the chunks part them.
TEST_F(Scan, ARunOfHashAcrossTheChunksIsNoSlip)
{
	std::string file(chunksize - 2, 'x');
	file += "\n##\n";
	ASSERT_EQ(file.find("##"), chunksize - 1);
	ASSERT_TRUE(run(file));
	EXPECT_EQ(layout.hashes, 2);
	EXPECT_EQ(layout.midlines, 0);
	ASSERT_EQ(seen.size(), 3u);
	EXPECT_FALSE(seen[1].midline);
	EXPECT_EQ(seen[1].bytes, 0);
	EXPECT_EQ(seen[1].hashat, static_cast<std::int64_t>(chunksize - 1));
	EXPECT_EQ(seen[2].hashat, static_cast<std::int64_t>(chunksize));
	EXPECT_FALSE(seen[2].midline);
}

// A read that fails is told from a file that ends early where it happens.
TEST_F(Scan, AReadThatFailsCannotBeRead)
{
	std::string file = entries(200000);
	for (std::int64_t at : {std::int64_t{0}, std::int64_t{100000}}) {
		Memfile m{file, at};
		Entry entry;
		Failure failed = scan(memreader(m), static_cast<std::int64_t>(file.size()), layout, entry,
		                      [](const Entry &, std::int64_t) {}, notext);
		EXPECT_EQ(failed.kind, cannotread) << at;
		// The chunk that holds the byte.
		auto chunk = static_cast<std::int64_t>(chunksize);
		EXPECT_EQ(failed.why, "at byte " + std::to_string(at / chunk * chunk) + ": " +
		                              std::strerror(EIO));
	}
}

// The percent line's state, run by run, as a line may come in pieces.
TEST(Percentline, RunByRun)
{
	struct {
		std::vector<std::string_view> runs;
		bool percent;
	} cases[] = {
		{{"%"}, true},          {{"%", " \t", "\r"}, true}, {{"%", " x"}, false},
		{{"", "%"}, true},      {{"x", "%"}, false},         {{"%", "#"}, false},
		{{" %"}, false},        {{}, false},
	};
	for (auto &c : cases) {
		Percentline line;
		for (std::string_view run : c.runs)
			extend(line, run);
		EXPECT_EQ(ispercent(line), c.percent) << c.runs.size();
	}
}

} // namespace
