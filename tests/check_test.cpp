// SPDX-License-Identifier: ISC
// adagifer-check, run as its users run it: its table against a count made
// here seed by seed, its warnings for each kind of flawed file, its exit
// statuses.
#include <cstdio>
#include <algorithm>
#include <map>

#include "launch.h"

namespace {

// Each test writes data files through the Check fixture, runs the program on them and compares its
// output, error text and exit status with values derived here. The expected tables come from
// drawing the offset of every 16-bit seed: seedsfor counts seeds for rows written by hand, and
// expectedtable builds a whole table from the file's bytes. The warning test takes its list of
// never-printed entries from the program's own table, so it relies on the table tests for that
// part.
constexpr int seeds = 65536;

// Seeds whose offset in a file of length bytes satisfies pick.
template <typename Pick> int seedsfor(std::int64_t length, Pick pick)
{
	int n = 0;
	for (int s = 0; s < seeds; ++s)
		n += pick(drawnoffset(static_cast<std::uint16_t>(s), length)) ? 1 : 0;
	return n;
}

// Six decimals still show a single seed: 1 / 65536 gives 0.000015. A share of 0.000000 therefore
// means no seed at all, which the search for never-printed rows depends on.
std::string share(int n)
{
	char text[32];
	std::snprintf(text, sizeof text, "%.6f", static_cast<double>(n) / seeds);
	return text;
}

// Tabs and line ends inside an entry would break the table's columns and rows, so control bytes
// become spaces. The cast keeps bytes from 0x80 up out of the test where char is signed and they
// would compare as negative.
std::string printable(std::string text)
{
	for (char &c : text)
		if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
			c = ' ';
	return text;
}

// The table worked out from the file: each entry's ring length from its
// "#" to the next, and for every seed the window's first "#" and whether
// the entry it prints is shorter than the entry.
std::string expectedtable(const std::string &file)
{
	std::size_t n = file.size();
	std::vector<std::size_t> hashes;
	for (std::size_t i = 0; i < n; ++i)
		if (file[i] == '#')
			hashes.push_back(i);
	std::map<std::size_t, std::size_t> bytes;
	// The last entry runs on past the file's end to the first "#". In X#A#B the "#" at 3 gets 1 +
	// 5 - 3 - 1 = 2 bytes, BX; a lone "#" gets the file's length less one.
	for (std::size_t i = 0; i < hashes.size(); ++i)
		bytes[hashes[i]] = (i + 1 < hashes.size() ? hashes[i + 1] : hashes[0] + n) - hashes[i] - 1;
	std::map<std::size_t, int> hits, cut;
	int nothing = 0;
	for (int s = 0; s < seeds; ++s) {
		auto offset = static_cast<std::size_t>(
			drawnoffset(static_cast<std::uint16_t>(s), static_cast<std::int64_t>(n)));
		std::size_t first = windowtext(file, offset).find('#');
		// A window without "#" belongs to no entry and goes to the "(nothing)" row. A run that
		// picks an empty entry prints nothing too, but counts in that entry's row.
		if (first == std::string::npos) {
			++nothing;
			continue;
		}
		// The window may have gone on at the file's start, so the position is brought back into
		// the file. In X#A#B, offset 4 reads BX#A#B, finds "#" at 2, and (4 + 2) % 5 is 1.
		std::size_t hash = (offset + first) % n;
		++hits[hash];
		// In cutfile, a run from byte 1 passes 3001 bytes before the "#" at 3002, which leaves
		// 1094 of the window's 4096 bytes for an entry of 2001: one cut more.
		cut[hash] += windowentry(file, offset).size() < bytes[hash];
	}
	std::string table = "hash\tbytes\tseeds\tcut\tshare\ttext\n";
	for (std::size_t h : hashes) {
		// Doubling the file lets the last entry be taken as one piece across the end.
		std::string ring = (file + file).substr(h + 1, bytes[h]);
		// The lookups in hits and cut yield 0 for an entry that no seed reached, so it still gets
		// a row.
		table += std::to_string(h) + "\t" + std::to_string(bytes[h]) + "\t" +
		         std::to_string(hits[h]) + "\t" + std::to_string(cut[h]) + "\t" +
		         share(hits[h]) + "\t" + printable(ring.substr(0, 40)) + "\n";
	}
	return table + "(nothing)\t0\t" + std::to_string(nothing) + "\t0\t" + share(nothing) + "\t\n";
}

// Entries "#<i> ...\n" of 40 to 99 bytes, about size bytes in all.
std::string entries(std::size_t size)
{
	std::string file;
	for (int i = 0; file.size() < size; ++i) {
		file.append("#").append(std::to_string(i)).append(" ");
		// As 7 and 60 share no factor, i * 7 % 60 takes each value from 0 to 59 once in 60
		// entries. The filler so varies from 35 to 94 bytes, and neighbours differ in length.
		file.append(static_cast<std::size_t>(35 + i * 7 % 60), 'w').append("\n");
	}
	return file;
}

// Two long entries, the second of which the window can cut.
const std::string cutfile =
	std::string("#").append(3000, 'a').append("\n#").append(2000, 'b').append("\n#c\n");

class Check : public Run {
protected:
	Result check(std::vector<std::string> args)
	{
		// The arguments go to the program as given, so a test can compare messages with the very
		// path that write returned.
		return run({.program = ADAGIFER_CHECK, .args = std::move(args), .cwd = bin});
	}
	std::string write(const std::string &name, const std::string &bytes)
	{
		// A file of the same name is replaced, which lets one test reuse a name.
		spit(bin / name, bytes);
		return (bin / name).string();
	}
};

TEST_F(Check, TheFiveByteFilesSeedBySeed)
{
	// #A#B#: offset 0 prints A, 1 and 2 print B, 3 and 4 the empty entry.
	int a = seedsfor(5, [](auto o) { return o == 0; });
	// The counts come from the draw itself, since 65536 seeds cannot fall evenly on five offsets.
	int b = seedsfor(5, [](auto o) { return o == 1 || o == 2; });
	Result r = check({"--table", write("one.DAT", "#A#B#")});
	EXPECT_EQ(r.out, "hash\tbytes\tseeds\tcut\tshare\ttext\n"
	                 "0\t1\t" + std::to_string(a) + "\t0\t" + share(a) + "\tA\n"
	                 "2\t1\t" + std::to_string(b) + "\t0\t" + share(b) + "\tB\n"
	                 "4\t0\t" + std::to_string(seeds - a - b) + "\t0\t" + share(seeds - a - b) + "\t\n"
	                 "(nothing)\t0\t0\t0\t0.000000\t\n");
	// The table does not hide the flaw: a file that begins and ends with "#" still gives status 1.
	EXPECT_EQ(r.status, 1);

	// X#A#B: offsets 0, 1 and 4 print A; 2 and 3 print BX.
	a = seedsfor(5, [](auto o) { return o == 0 || o == 1 || o == 4; });
	r = check({"--table", write("two.DAT", "X#A#B")});
	EXPECT_EQ(r.out, "hash\tbytes\tseeds\tcut\tshare\ttext\n"
	                 "1\t1\t" + std::to_string(a) + "\t0\t" + share(a) + "\tA\n"
	                 "3\t2\t" + std::to_string(seeds - a) + "\t0\t" + share(seeds - a) + "\tBX\n"
	                 "(nothing)\t0\t0\t0\t0.000000\t\n");
}

TEST_F(Check, TablesMatchACountMadeSeedBySeed)
{
	// The zerobyte row states its length, 25, because a string built from the literal alone would
	// end at the zero byte.
	struct {
		const char *name;
		std::string file;
	} cases[] = {
		{"clean", collection("clean")},
		// Past 64 KB: more entries than seeds, so most are never printed.
		{"past64k", entries(200000)},
		{"zerobyte", std::string("#one\n\0two\n#three\n#four\t\x01\n", 25) + collection("z")},
		{"cutentries", cutfile + "#d\n"},
		{"onehash", "only #one entry\n"},
		{"nohash", "no entries\n"},
		{"bothends", "#A\n#B\n#"},
	};
	for (auto &c : cases) {
		Result r = check({"--table", write(std::string(c.name) + ".DAT", c.file)});
		EXPECT_EQ(r.out, expectedtable(c.file)) << c.name;
		EXPECT_EQ(r.err, "") << c.name;
	}
}

TEST_F(Check, WarnsOfEachFlaw)
{
	std::string big = entries(200000);
	struct {
		const char *name;
		std::string file;
		std::vector<std::string> warnings; // a piece of each line, in order
	} cases[] = {
		{"clean", collection("clean"), {}},
		{"empty", "", {"empty file: every run prints nothing"}},
		{"nohash", "words\n", {"no \"#\": every run prints nothing"}},
		{"onehash", "one #entry\n", {":1: a single \"#\""}},
		{"bothends", "#A\n#B\n#", {": begins and ends with \"#\": the wrap-around entry is empty"}},
		{"neitherend", "X\n#A\n#B\n", {": neither begins nor ends with \"#\""}},
		{"emptyentry", "#a\n##b\n", {":2: empty entry at byte 3"}},
		{"cut",
		 cutfile,
		 {":2: the entry at byte 3002 \"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb...\" can be "
		  "printed cut short: with the entry before it, it is 5003 bytes"}},
		{"zero",
		 std::string("#one\n\0#two\n#three\n", 17),
		 {":1: zero byte at byte 5 (line 2): the entry at byte 0 \"one\" prints at most 4 of its "
		  "5 bytes"}},
		{"neverprinted", big, {}},
	};
	// The big file's never-printed entries: ten named, the rest counted.
	Result table = check({"--table", write("big.DAT", big)});
	std::vector<std::string> never;
	std::istringstream rows(table.out);
	// The pattern spans the seeds, cut and share columns, so an empty entry that is printed does
	// not match. The "(nothing)" row can hold the same zeros and is left out by its first
	// character.
	for (std::string row; std::getline(rows, row);)
		if (row.find("\t0\t0\t0.000000\t") != std::string::npos && row[0] != '(')
			never.push_back(row.substr(0, row.find('\t')));
	// More than ten are needed, or the closing line that counts the rest would have nothing to
	// count.
	ASSERT_GT(never.size(), 10u);
	// The row must stay in the table under this name, since the result is used without a check.
	// The reference makes the additions below reach the row itself.
	auto &neverprinted = *std::find_if(std::begin(cases), std::end(cases), [](auto &c) {
		return std::string_view(c.name) == "neverprinted";
	});
	// The space after the number keeps byte 12 from matching byte 123.
	for (std::size_t i = 0; i < 10; ++i)
		neverprinted.warnings.push_back("the entry at byte " + never[i] + " ");
	neverprinted.warnings.push_back(": and " + std::to_string(never.size() - 10) +
	                                " more entries never printed");

	for (auto &c : cases) {
		std::string path = write(std::string(c.name) + ".DAT", c.file);
		Result r = check({"--quiet", path});
		std::vector<std::string> lines;
		std::istringstream out(r.out);
		for (std::string line; std::getline(out, line);)
			lines.push_back(line);
		// Stops the test on a mismatch, as the loop below indexes the expected warnings by the
		// printed line.
		ASSERT_EQ(lines.size(), c.warnings.size()) << c.name << "\n" << r.out;
		for (std::size_t i = 0; i < lines.size(); ++i) {
			EXPECT_TRUE(lines[i].starts_with(path + ":")) << lines[i];
			EXPECT_NE(lines[i].find(c.warnings[i]), std::string::npos)
				<< c.name << ": " << lines[i] << "\nwants: " << c.warnings[i];
		}
		EXPECT_EQ(r.status, c.warnings.empty() ? 0 : 1) << c.name;
		// The summary comes first, then the same warnings.
		Result full = check({path});
		EXPECT_TRUE(full.out.starts_with(path + ": " + std::to_string(c.file.size()) + " bytes, "))
			<< full.out;
		// For a file without warnings r.out is empty and this holds trivially; the status and line
		// count above cover that case.
		EXPECT_TRUE(full.out.ends_with(r.out)) << c.name;
	}
}

// A file longer than any offset a run can draw: its tail is out of reach.
TEST_F(Check, FilesPastTheLastOffset)
{
	std::string path = (bin / "huge.DAT").string();
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	ASSERT_GE(fd, 0);
	std::int64_t length = std::int64_t{32767} * 32767 + 100000;
	// Extending the file by ftruncate leaves a hole that reads as zeros, so a length of over a
	// gigabyte needs hardly any disk space on file systems with sparse files.
	ASSERT_EQ(ftruncate(fd, length), 0);
	std::string head = entries(20000);
	ASSERT_EQ(pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
	close(fd);
	Result r = check({"--quiet", path});
	// Only this warning is looked for, as the zeros after the entries may bring others.
	EXPECT_NE(r.out.find(path + ": longer than 1073676289 bytes: no run starts past that byte"),
	          std::string::npos)
		<< r.out;
	EXPECT_EQ(r.status, 1);
}

TEST_F(Check, ExitStatusesAndUsage)
{
	std::string clean = write("clean.DAT", collection("clean"));
	std::string flawed = write("flawed.DAT", "#A#B#");
	std::string missing = (bin / "missing.DAT").string();
	std::string usage = "usage: adagifer-check [--table] [--quiet] FILE...\n";
	struct {
		std::vector<std::string> args;
		int status;
		std::string out, err; // the start of each
	} cases[] = {
		{{clean}, 0, clean + ": ", ""},
		{{"--quiet", clean}, 0, "", ""},
		{{"--quiet", clean, flawed}, 1, flawed + ": begins and ends", ""},
		{{"--quiet", flawed, missing, clean}, 2, flawed + ":",
		 "adagifer-check: " + missing + ": No such file or directory\n"},
		{{"--quiet", bin.string()}, 2, "", "adagifer-check: " + bin.string() + ": not a regular file\n"},
		{{"--help"}, 0, usage, ""},
		{{"--version"}, 0, "adagifer-check " VERSION "\n", ""},
		{{}, 2, "", usage},
		{{"--table", "--quiet", clean}, 2, "", usage},
		{{"-x", clean}, 2, "", "adagifer-check: unknown option -x\n" + usage},
		{{"--", clean}, 0, clean + ": ", ""},
	};
	// Where files differ, the gravest status wins: a flawed file gives 1, but a missing one beside
	// it gives 2, and the flawed file's warning is still printed.
	for (auto &c : cases) {
		Result r = check(c.args);
		std::string line = c.args.empty() ? "(none)" : c.args[0];
		EXPECT_EQ(r.status, c.status) << line;
		EXPECT_TRUE(r.out.starts_with(c.out)) << line << ": " << r.out;
		EXPECT_TRUE(r.err.starts_with(c.err)) << line << ": " << r.err;
		// Every string starts with an empty one, so an empty expectation needs this exact
		// comparison to mean no output.
		if (c.out.empty()) {
			EXPECT_EQ(r.out, "") << line;
		}
		if (c.err.empty()) {
			EXPECT_EQ(r.err, "") << line;
		}
	}
}

} // namespace
