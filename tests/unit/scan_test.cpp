// SPDX-License-Identifier: ISC
// The scan of adagifer-check: each entry with its index, place and bytes,
// handed over in order, and what it counts of the file as a whole.
#include <algorithm>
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
	std::int64_t zero, zeroline;
};

class Scan : public Datafile {
protected:
	Layout layout;
	std::vector<Seen> seen;
	std::string text;

	// Scans bytes by the blocks of Blocks, the processor's where not
	// given: whether nothing stopped it.
	template <typename... Blocks>
	bool run(std::string_view bytes, Blocks...)
	{
		layout = Layout();
		seen.clear();
		text.clear();
		Entry entry;
		reader h = readerof(bytes);
		auto scanby = [&](auto blocks) {
			return scanwith<decltype(blocks)>(
			        h, static_cast<std::int64_t>(bytes.size()), layout, entry,
			        [&](const Entry &e, std::int64_t index) {
				        seen.push_back({index, e.hashat, e.line, e.bytes, e.midline, e.toend,
				                        layout.hashes, e.zero, e.zeroline});
			        },
			        [&](std::string_view t) { text += t; });
		};
		if constexpr (sizeof...(Blocks) == 0)
			return !withblocks(scanby);
		else
			return !scanby(Blocks{}...);
	}
};

// Calls each with every block policy this processor runs, and its name:
// words everywhere, and on x86-64 SSE2 too, and AVX2 where the processor
// has it.
template <typename Each>
void eachpolicy(const Each &each)
{
	each(Words{}, "words ");
#if defined(__x86_64__)
	each(Sse2{}, "sse2 ");
	if (hasavx2)
		each(Avx2{}, "avx2 ");
#endif
}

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
	EXPECT_EQ(failed.kind, Kind::changed);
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

// The line of offset at: 1 and the line ends before it.
std::int64_t lineat(std::string_view file, std::size_t at)
{
	return 1 + std::count(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at), '\n');
}

// Whatever byte of a block of 64 a "#", a CR LF, a zero byte or a line of
// "%" falls on, and after blocks of line ends, of zero bytes alone or of
// bytes of 0x80 and up, the scan counts what a byte-by-byte count of the
// file counts, by every block policy.
TEST_F(Scan, AStopAtEveryPlaceOfABlock)
{
	std::string lines, high, zeros(300, '\0');
	for (int i = 0; i < 300; ++i) {
		lines += i % 7 == 6 ? '\n' : 'a';
		// Bytes of 0x80 and up, as UTF-8 text has: a comparison of a word
		// that carries from one byte into the next misses the stop after one.
		high += i % 7 == 6 ? '\n' : static_cast<char>(0x80 | (i * 37 % 128));
	}
	struct {
		const char *name;
		std::string body;
		std::string stop;
	} cases[] = {
		{"hash", lines, "#"}, {"crlf", lines, "\r\n"},
		{"zero", lines, std::string(1, '\0')}, {"percent", lines, "\n%\n"},
		{"hash after zeros", zeros, "#"}, {"line end after zeros", zeros, "\n#"},
		{"hash after high bytes", high, "#"}, {"crlf after high bytes", high, "\r\n"},
		{"zero after high bytes", high, std::string(1, '\0')},
		{"percent after high bytes", high, "\n%\n"},
	};
	eachpolicy([&](auto blocks, const char *path) {
		for (const auto &c : cases)
			for (std::size_t at = 1; at < 200; ++at) {
				std::string file = "#" + c.body;
				file.replace(at, c.stop.size(), c.stop);
				ASSERT_TRUE(run(file, blocks));
				std::string where = path + std::string(c.name) + " at " + std::to_string(at);
				std::vector<std::size_t> hashes;
				for (std::size_t i = 0; i < file.size(); ++i)
					if (file[i] == '#')
						hashes.push_back(i);
				EXPECT_EQ(layout.hashes, static_cast<std::int64_t>(hashes.size())) << where;
				EXPECT_EQ(layout.lf, std::count(file.begin(), file.end(), '\n')) << where;
				EXPECT_EQ(layout.crlf, file.find("\r\n") == std::string::npos ? 0 : 1) << where;
				EXPECT_EQ(layout.percents, file.find("\n%\n") == std::string::npos ? 0 : 1) << where;
				ASSERT_EQ(seen.size(), hashes.size() + 1) << where;
				for (std::size_t n = 0; n < hashes.size(); ++n) {
					std::size_t first = hashes[n];
					std::size_t end = n + 1 < hashes.size() ? hashes[n + 1] : file.size();
					std::size_t zero = file.find('\0', first);
					const Seen &e = seen[n + 1];
					EXPECT_EQ(e.hashat, static_cast<std::int64_t>(first)) << where;
					EXPECT_EQ(e.line, lineat(file, first)) << where;
					EXPECT_EQ(e.bytes, static_cast<std::int64_t>(end - first - 1)) << where;
					EXPECT_EQ(e.zero, zero < end ? static_cast<std::int64_t>(zero) : -1) << where;
					if (zero < end) {
						EXPECT_EQ(e.zeroline, lineat(file, zero)) << where;
					}
				}
			}
	});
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
		EXPECT_EQ(failed.kind, Kind::cannotread) << at;
		// The chunk that holds the byte.
		auto chunk = static_cast<std::int64_t>(chunksize);
		EXPECT_EQ(failed.why, "at byte " + std::to_string(at / chunk * chunk) + ": " +
		                              std::strerror(EIO));
	}
}

// The file's bytes come in order and once, a chunk after another; a read
// that fails, or the file's end before the end asked for, stops them at
// its chunk, the chunks before it handed over whole.
TEST(Chunks, InOrderOnceAndStoppedWhereTheReadingStops)
{
	auto chunk = static_cast<std::int64_t>(chunksize);
	// Five chunks and 7 bytes, no two chunks alike, the last chunk short.
	std::string file(5 * chunksize + 7, '\0');
	for (std::size_t i = 0; i < file.size(); ++i)
		file[i] = static_cast<char>(i * 7 % 251);
	auto whole = static_cast<std::int64_t>(file.size());
	struct {
		std::int64_t length, end, failat;
	} cases[] = {
		{0, 0, -1},
		{1, 1, -1},
		{2 * chunk, 2 * chunk, -1},
		{2 * chunk, 2 * chunk, chunk + 5},
		{2 * chunk - 1, 2 * chunk, -1},
		{whole, whole, -1},
		{whole, whole, 0},
		{whole, whole, 3 * chunk},
		{whole, whole, whole - 1},
		{4 * chunk + 1, whole, -1},
	};
	for (auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.length) + " " + std::to_string(c.end) + " " +
		             std::to_string(c.failat));
		Memfile m{std::string_view(file).substr(0, static_cast<std::size_t>(c.length)), c.failat};
		std::string got;
		std::int64_t next = 0;
		bool inorder = true;
		Failure failed = readchunks(memreader(m), 0, c.end, [&](std::string_view bytes, std::int64_t at) {
			inorder = inorder && at == next && !bytes.empty();
			next = at + static_cast<std::int64_t>(bytes.size());
			got.append(bytes);
		});
		bool early = c.failat < 0 && c.length < c.end;
		std::int64_t stop = c.failat >= 0 ? c.failat / chunk * chunk : c.length;
		EXPECT_TRUE(inorder);
		EXPECT_EQ(got, file.substr(0, static_cast<std::size_t>(stop)));
		// Each chunk read once, up to the read that stopped them.
		EXPECT_EQ(m.reads, (stop + chunk - 1) / chunk + (c.failat >= 0 || early ? 1 : 0));
		if (c.failat >= 0)
			EXPECT_EQ(failed.why, "at byte " + std::to_string(stop) + ": " + std::strerror(EIO));
		else if (early)
			EXPECT_EQ(failed.why, "it ends at byte " + std::to_string(c.length) + " of the " +
			                              std::to_string(c.end) + " it had");
		else
			EXPECT_FALSE(failed) << failed.why;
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
