// SPDX-License-Identifier: ISC
// The findings of adagifer-check: each kind of flaw, where it is and its
// numbers, from the count of a small file made to show it.
#include <string>
#include <vector>

#include "checkfile.h"
#include "findings.h"
#include "flaws.h"
#include "offset.h"
#include "report.h"
#include "oracle.h"

namespace {

class Judge : public Datafile {
protected:
	Counts c;
	Findings f;

	// The findings as "LINE KIND" (or "- KIND" for the file as a whole),
	// in the order they are printed.
	std::vector<std::string> run(const std::string &file)
	{
		c = Counts();
		f = Findings();
		Failure failed = count(readerof(file), static_cast<std::int64_t>(file.size()), c,
		                       [&](const Counted &x) { judgeentry(f, c, x); });
		EXPECT_FALSE(failed) << failed.why;
		judgefile(f, c);
		std::vector<std::string> all;
		for (const auto &kind : f.listed)
			for (const Finding &x : kind)
				all.push_back((x.line > 0 ? std::to_string(x.line) : "-") + " " +
				              messages[ordinal(x.kind)].name);
		return all;
	}

	const Finding &only(Kind kind)
	{
		const std::vector<Finding> &listed = f.listed[ordinal(kind)];
		EXPECT_EQ(listed.size(), 1u) << messages[ordinal(kind)].name;
		static const Finding nothing;
		return listed.empty() ? nothing : listed[0];
	}
};

using Kinds = std::vector<std::string>;

TEST_F(Judge, EachFlawByKind)
{
	std::vector<Flaw> cases = flaws();
	cases.insert(cases.end(), {
		{"clean", "#A\n#B\n#C\n", {}, 0},
		// Its one entry is empty, so every run prints nothing.
		{"onlyhash", "#", {"1 one-hash", "1 empty-entry"}, 1},
		// Blanks alone print a bare blank line: spaces, tabs, CR, line ends.
		{"blankentry", "#a\n# \t\r\n\n#b\n#\n", {"2 blank-entry", "5 blank-entry"}, 1},
		{"blankwrap", " \n#a\n#b\n#\t", {"- neither-end", "4 blank-entry"}, 1},
		{"blankthenword", "#a\n#  \n x\n", {}, 0},
		// A zero byte is no blank, and says so itself.
		{"blankzero", std::string("#a\n# \0\n#b\n", 10), {"2 zero-byte"}, 1},
		{"longhead", std::string(20000, '\n') + "#short", {"20001 one-hash", "20001 long-entry"}, 1},
	});
	for (auto &x : cases) {
		EXPECT_EQ(run(x.file), x.warnings) << x.name;
		EXPECT_EQ(status(f), x.status) << x.name;
	}
}

// Runs that print nothing, worked out seed by seed.
int nothing(const std::string &file)
{
	int n = 0;
	for (int s = 0; s < seeds; ++s)
		n += windowentry(file, static_cast<std::size_t>(drawnoffset(
		                               static_cast<std::uint16_t>(s),
		                               static_cast<std::int64_t>(file.size()))))
		             .empty();
	return n;
}

// A single "#" says what the runs do, whatever they do.
TEST_F(Judge, OneHashInTheWordsThatAreTrue)
{
	std::string file = std::string("#").append(10000, 'x');
	run(file);
	auto x = std::get<Onehash>(only(Kind::onehash).numbers);
	EXPECT_EQ(x.nothing, nothing(file));
	EXPECT_GT(x.nothing, seeds / 2);
	EXPECT_EQ(x.whole + x.some + x.nothing, seeds);
	EXPECT_EQ(x.whole, 0);
	EXPECT_EQ(std::get<Longentry>(only(Kind::longentry).numbers).nothing, x.nothing);

	// Runs whose window ends on the "#" print nothing, and are counted so
	// alone: by one-hash and long-entry alike.
	file = std::string("#").append(4095, 'x').append("\n");
	run(file);
	x = std::get<Onehash>(only(Kind::onehash).numbers);
	auto y = std::get<Longentry>(only(Kind::longentry).numbers);
	EXPECT_EQ(x.nothing, nothing(file));
	EXPECT_EQ(x.whole + x.some + x.nothing, seeds);
	EXPECT_EQ(y.runs, x.some);
	EXPECT_EQ(y.runs + y.nothing, seeds);
	EXPECT_EQ(c.cutshort, 1);

	run("#the only entry\n");
	x = std::get<Onehash>(only(Kind::onehash).numbers);
	EXPECT_EQ(x.whole, seeds);
	EXPECT_EQ(x.some + x.nothing, 0);

	// An empty entry printed is nothing printed, and counted so once.
	run("#");
	x = std::get<Onehash>(only(Kind::onehash).numbers);
	EXPECT_EQ(x.whole + x.some, 0);
	EXPECT_EQ(x.nothing, seeds);
}

TEST_F(Judge, ALongEntrysNumbers)
{
	const std::string shorts = shortentries();
	std::string file = longamongshorts();
	EXPECT_EQ(run(file), Kinds{"41 long-entry"});
	auto x = std::get<Longentry>(only(Kind::longentry).numbers);
	std::size_t hashat = shorts.size(), after = hashat + 5002;
	int printing = 0, afterseeds = 0;
	for (int s = 0; s < seeds; ++s) {
		auto o = static_cast<std::size_t>(
		        drawnoffset(static_cast<std::uint16_t>(s), static_cast<std::int64_t>(file.size())));
		// A run whose window ends on the "#" prints nothing, not the entry.
		std::size_t first = windowtext(file, o).find('#');
		bool prints = first != std::string::npos && !windowentry(file, o).empty();
		printing += prints && (o + first) % file.size() == hashat;
		afterseeds += prints && (o + first) % file.size() == after;
	}
	EXPECT_EQ(x.bytes, 5001);
	EXPECT_EQ(x.runs, printing);
	EXPECT_EQ(x.partial, printing); // always cut
	EXPECT_EQ(x.afterline, 42);
	EXPECT_EQ(x.afterruns, afterseeds);
}

// Every run that lands in the last entry prints nothing, however long it
// is: those too far from the last "#" as well as those that reach it.
TEST_F(Judge, BothEndsGivesTheShareOfTheLastEntry)
{
	const std::string shorts = shortentries();
	for (std::size_t last : {5u, 10000u}) {
		std::string file = shorts + "#" + std::string(last, 'x') + "\n#";
		run(file);
		int landing = 0;
		for (int s = 0; s < seeds; ++s)
			landing += drawnoffset(static_cast<std::uint16_t>(s),
			                       static_cast<std::int64_t>(file.size())) >
			           static_cast<std::int64_t>(shorts.size());
		EXPECT_EQ(std::get<Bothends>(only(Kind::bothends).numbers).runs, landing) << last;
	}
}

// A zero byte ends the window's text: the most of its entry a run prints
// is what the run that starts on the entry's "#" prints.
TEST_F(Judge, AZeroBytesFigureIsWhatTheBestRunPrints)
{
	std::string z(1, '\0');
	const std::string shorts = shortentries();
	struct {
		const char *name;
		std::string file;
		std::int64_t printed, bytes;
	} cases[] = {
		{"middle", "#one\n" + z + "\n#two\n#three\n", 4, 6},
		{"first", "#" + z + "one\n#two\n", 0, 5},
		{"last", "#one\n#two" + z + "#three\n", 3, 4},
		// The wrap-around entry's zero stands before the first "#".
		{"head", "ab" + z + "#one\n#two\n", 6, 7},
		// Past the window the window's end stops the run first.
		{"deep", shorts + "#" + std::string(4500, 'x') + z + std::string(499, 'y') + "\n" + shorts,
		 4095, 5001},
		{"near", shorts + "#" + std::string(4094, 'x') + z + "\n" + shorts, 4094, 4096},
	};
	for (auto &x : cases) {
		run(x.file);
		auto n = std::get<Zerobyte>(only(Kind::zerobyte).numbers);
		std::size_t hash = static_cast<std::size_t>(only(Kind::zerobyte).entry.hashat);
		EXPECT_EQ(x.file[hash], '#') << x.name;
		EXPECT_EQ(n.printed, x.printed) << x.name;
		EXPECT_EQ(n.printed, static_cast<std::int64_t>(windowentry(x.file, hash).size())) << x.name;
		EXPECT_EQ(n.bytes, x.bytes) << x.name;
	}
}

TEST_F(Judge, NamesEndAtACharactersEnd)
{
	// The 40th byte is the first of "é": the name stops before it.
	std::string file = "#A\n#" + std::string(39, 'a') + "\xc3\xa9 and on";
	run(file);
	EXPECT_EQ(named(only(Kind::noend).entry), "the entry at line 2 \"" + std::string(39, 'a') + "...\"");
	// Bytes that are no UTF-8 are shown as such.
	run("#A\n#caf\xc3\xa9 \xff\xc3");
	EXPECT_EQ(named(only(Kind::noend).entry), "the entry at line 2 \"caf\xc3\xa9 \\xFF\\xC3\"");
}

TEST_F(Judge, PastTenOfAKindTheRestAreCounted)
{
	run("#a\n" + std::string(25, '#') + "\n");
	EXPECT_EQ(f.listed[ordinal(Kind::emptyentry)].size(), maxlisted);
	EXPECT_EQ(f.total[ordinal(Kind::emptyentry)], 24);
}

} // namespace
