// SPDX-License-Identifier: ISC
// adagifer-check, run as its users run it: its table against a count made
// here seed by seed, its warnings for each kind of flawed file, its exit
// statuses, its memory, and --fix's output checked again.
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <map>
#include <set>
#include <sys/resource.h>

#include "input.h"
#include "kinds.h"
#include "check.h"
#include "checkfile.h"
#include "fix.h"
#include "flaws.h"
#include "launch.h"
#include "offset.h"
#include "platform.h"
#include "report.h"

namespace {

// Seeds whose offset in a file of length bytes satisfies pick.
template <typename Pick> int seedsfor(std::int64_t length, Pick pick)
{
	int n = 0;
	for (int s = 0; s < seeds; ++s)
		n += pick(drawnoffset(static_cast<std::uint16_t>(s), length)) ? 1 : 0;
	return n;
}

std::string share(int n)
{
	char text[32];
	std::snprintf(text, sizeof text, "%.6f", static_cast<double>(n) / seeds);
	return text;
}

std::string printable(std::string text)
{
	for (char &c : text)
		if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
			c = ' ';
	return text;
}

// What the seeds make of a file, worked out from it: each entry's ring
// length from its "#" to the next, and for every seed the window's first
// "#" and whether the entry it prints is shorter than the entry. A run
// that prints none of an entry's bytes prints no entry, as one that finds
// no "#".
struct Expected {
	std::vector<std::size_t> hashes; // of the entries, in file order
	std::map<std::size_t, std::size_t> bytes;
	std::map<std::size_t, int> hits, partial; // by the entry's "#"
	int nothing = 0;
};

Expected expectedcount(const std::string &file)
{
	Expected x;
	std::size_t n = file.size();
	Ring lengths = ringof(file);
	x.hashes.assign(lengths.hashes.begin(), lengths.hashes.end());
	for (std::size_t i = 0; i < x.hashes.size(); ++i)
		x.bytes[x.hashes[i]] = static_cast<std::size_t>(lengths.bytes[i]);
	for (int s = 0; s < seeds; ++s) {
		auto offset = static_cast<std::size_t>(
			drawnoffset(static_cast<std::uint16_t>(s), static_cast<std::int64_t>(n)));
		auto [first, entry] = windowrun(file, offset);
		if (first == std::string::npos) {
			++x.nothing;
			continue;
		}
		std::size_t hashat = (offset + first) % n, printed = entry.size();
		if (printed == 0 && x.bytes[hashat] > 0) {
			++x.nothing;
			continue;
		}
		++x.hits[hashat];
		x.partial[hashat] += printed < x.bytes[hashat];
	}
	return x;
}

// The table worked out from the file, as expectedcount counts it.
std::string expectedtable(const std::string &file)
{
	std::size_t n = file.size();
	Expected x = expectedcount(file);
	std::string table = "hash\tbytes\tseeds\tcut\tshare\ttext\n";
	for (std::size_t h : x.hashes) {
		std::string ring;
		for (std::size_t i = 0; i < std::min<std::size_t>(x.bytes[h], 40); ++i)
			ring += file[(h + 1 + i) % n];
		table += std::to_string(h) + "\t" + std::to_string(x.bytes[h]) + "\t" +
		         std::to_string(x.hits[h]) + "\t" + std::to_string(x.partial[h]) + "\t" +
		         share(x.hits[h]) + "\t" + printable(ring) + "\n";
	}
	return table + "(no #)\t0\t" + std::to_string(x.nothing) + "\t0\t" + share(x.nothing) + "\t\n";
}

// Two long entries, the second of which the window can cut.
const std::string cutfile =
	std::string("#").append(3000, 'a').append("\n#").append(2000, 'b').append("\n#c\n");

class Check : public Run {
protected:
	Result check(std::vector<std::string> args)
	{
		return run({.program = ADAGIFER_CHECK, .args = std::move(args), .cwd = bin});
	}
	std::string write(const std::string &name, const std::string &bytes)
	{
		spit(bin / name, bytes);
		return (bin / name).string();
	}
};

TEST_F(Check, TheFiveByteFilesSeedBySeed)
{
	// #A#B#: offset 0 prints A, 1 and 2 print B, 3 and 4 the empty entry.
	int a = seedsfor(5, [](auto o) { return o == 0; });
	int b = seedsfor(5, [](auto o) { return o == 1 || o == 2; });
	Result r = check({"--table", write("one.DAT", "#A#B#")});
	EXPECT_EQ(r.out, "hash\tbytes\tseeds\tcut\tshare\ttext\n"
	                 "0\t1\t" + std::to_string(a) + "\t0\t" + share(a) + "\tA\n"
	                 "2\t1\t" + std::to_string(b) + "\t0\t" + share(b) + "\tB\n"
	                 "4\t0\t" + std::to_string(seeds - a - b) + "\t0\t" + share(seeds - a - b) + "\t\n"
	                 "(no #)\t0\t0\t0\t0.000000\t\n");
	EXPECT_EQ(r.status, 1);

	// X#A#B: offsets 0, 1 and 4 print A; 2 and 3 print BX.
	a = seedsfor(5, [](auto o) { return o == 0 || o == 1 || o == 4; });
	r = check({"--table", write("two.DAT", "X#A#B")});
	EXPECT_EQ(r.out, "hash\tbytes\tseeds\tcut\tshare\ttext\n"
	                 "1\t1\t" + std::to_string(a) + "\t0\t" + share(a) + "\tA\n"
	                 "3\t2\t" + std::to_string(seeds - a) + "\t0\t" + share(seeds - a) + "\tBX\n"
	                 "(no #)\t0\t0\t0\t0.000000\t\n");
}

TEST_F(Check, TablesMatchACountMadeSeedBySeed)
{
	struct {
		const char *name;
		std::string file;
	} cases[] = {
		{"clean", collection("clean")},
		// Past 64 KB: more entries than seeds, so most are never printed.
		{"past64k", entries(200000)},
		{"zerobyte", std::string("#one\n\0two\n#three\n#four\t\x01\n", 25) + collection("z")},
		{"zerohead", std::string("\0head\n#one\n#two\n", 16)},
		// Past the scan's chunks, and past a mebibyte.
		{"past1mib", entries(1200000)},
		{"cutentries", cutfile + "#d\n"},
		{"onehash", "only #one entry\n"},
		{"nohash", "no entries\n"},
		{"bothends", "#A\n#B\n#"},
		// Runs whose window ends on the "#", or meet a zero right after it,
		// print nothing.
		{"hashlast", "#" + std::string(4095, 'x') + "\n"},
		{"hashzero", std::string("#a\n#\0b\n#c\n", 10)},
	};
	for (auto &c : cases) {
		Result r = check({"--table", write(std::string(c.name) + ".DAT", c.file)});
		EXPECT_EQ(r.out, expectedtable(c.file)) << c.name;
		EXPECT_EQ(r.err, "") << c.name;
	}
}

// A file dated past 2038 is read as any other, on every system.
TEST_F(Check, AFileDatedPast2038)
{
	std::string file = collection("2040");
	std::string path = write("dated.DAT", file);
	ASSERT_TRUE(datedpast2038(path));
	Result r = check({"--table", path});
	EXPECT_EQ(r.out, expectedtable(file));
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.status, 0);
	r = check({"--fix", path});
	EXPECT_EQ(r.out, file);
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.status, 0);
}

// The warnings, as "LINE KIND" (or "- KIND" for the file as a whole) a
// line, in the order the check prints them.
std::vector<std::string> kindlines(const std::string &out, const std::string &path)
{
	std::vector<std::string> found;
	std::istringstream in(out);
	for (std::string line; std::getline(in, line);) {
		EXPECT_TRUE(line.starts_with(path + ":")) << line;
		std::string rest = line.substr(path.size() + 1);
		std::string where = "-";
		if (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest[0]))) {
			where = rest.substr(0, rest.find(':'));
			rest = rest.substr(where.size() + 1);
		}
		rest = rest.substr(1);
		found.push_back(where + " " + rest.substr(0, rest.find(':')));
	}
	return found;
}

TEST_F(Check, WarnsOfEachFlawByKind)
{
	std::string big = entries(200000);
	std::vector<Flaw> cases = flaws();
	cases.insert(cases.end(), {
		{"clean", collection("clean"), {}, 0},
		// The runs that land before "b" stop at the zero.
		{"zerobefore", "#aaaa" + std::string(1, '\0') + "#b\n#" + std::string(200000, 'c') + "\n",
		 {"1 mid-line-hash", "2 long-entry", "1 zero-byte", "1 never-printed"}, 1},
		// Shares of all runs that are neither none nor all.
		{"fewnothing", "#" + std::string(4094, 'x') + "\n#short\n#other entry\n", {"1 long-entry"}, 1},
		{"mostnothing", std::string(5000, '\0') + "#a\n", {"1 one-hash", "1 long-entry", "1 zero-byte"}, 1},
		// The mark's bytes close the wrap-around entry, after its line end.
		{"bomlast", "\xef\xbb\xbf#A\n#B\n", {"- neither-end", "1 byte-order-mark", "2 no-line-end"}, 1},
		{"neverprinted", big, {}, 1},
	});
	// What the warnings say, where it matters.
	const std::map<std::string, std::string> says = {
		{"zero", "runs landing between its \"#\" and the zero stop at the zero and print nothing"},
		{"zerobefore",
		 "no run lands before it, or each that does meets a zero byte or its window's end first"},
		{"fewnothing", "; under 0.1% of all runs land in it"},
		{"mostnothing", "; over 99.9% of all runs land in it"},
	};
	// The big file's never-printed entries: ten named, the rest counted.
	Result table = check({"--table", write("big.DAT", big)});
	std::vector<std::string> never;
	std::istringstream rows(table.out);
	for (std::string row; std::getline(rows, row);)
		if (row.find("\t0\t0\t0.000000\t") != std::string::npos && row[0] != '(')
			never.push_back(row.substr(0, row.find('\t')));
	ASSERT_GT(never.size(), 10u);
	auto &neverprinted = *std::find_if(std::begin(cases), std::end(cases), [](auto &c) {
		return std::string_view(c.name) == "neverprinted";
	});
	for (std::size_t i = 0; i < 10; ++i) {
		auto hash = static_cast<std::size_t>(std::stoll(never[i]));
		auto line = std::count(big.begin(), big.begin() + static_cast<std::ptrdiff_t>(hash), '\n') + 1;
		neverprinted.warnings.push_back(std::to_string(line) + " never-printed");
	}
	neverprinted.warnings.push_back("- never-printed");

	for (auto &c : cases) {
		std::string path = write(std::string(c.name) + ".DAT", c.file);
		Result r = check({"--quiet", path});
		EXPECT_EQ(kindlines(r.out, path), c.warnings) << c.name << "\n" << r.out;
		auto told = says.find(c.name);
		if (told != says.end()) {
			EXPECT_NE(r.out.find(told->second), std::string::npos) << c.name << "\n" << r.out;
		}
		EXPECT_EQ(r.status, c.status) << c.name;
		EXPECT_EQ(r.err, "") << c.name;
		// The summary comes first, then the same warnings.
		Result full = check({path});
		EXPECT_TRUE(full.out.starts_with(path + ": " + std::to_string(c.file.size()) +
		                                 (c.file.size() == 1 ? " byte, " : " bytes, ")))
			<< full.out;
		EXPECT_TRUE(full.out.ends_with(r.out)) << c.name;
	}
	Result r = check({"--quiet", (bin / "neverprinted.DAT").string()});
	EXPECT_NE(r.out.find("never-printed: and " + std::to_string(never.size() - 10) + " more"),
	          std::string::npos)
		<< r.out;
}

// A long entry among short ones: always cut when printed, runs deep in it
// print nothing, and the entry after it comes up far more often.
TEST_F(Check, ALongEntryIsNamedWithWhatItDoes)
{
	const std::string shorts = shortentries();
	std::string file = longamongshorts();
	std::size_t hashat = shorts.size(), after = hashat + 5002;
	auto length = static_cast<std::int64_t>(file.size());
	int printing = seedsfor(length, [&](auto o) {
		std::size_t first = windowtext(file, static_cast<std::size_t>(o)).find('#');
		return first != std::string::npos && first + static_cast<std::size_t>(o) == hashat &&
		       !windowentry(file, static_cast<std::size_t>(o)).empty();
	});
	int nothing = seedsfor(length, [&](auto o) {
		return o > static_cast<std::int64_t>(hashat) && o <= static_cast<std::int64_t>(after) &&
		       windowentry(file, static_cast<std::size_t>(o)).empty();
	});
	ASSERT_GT(printing, 0);
	ASSERT_GT(nothing, 0);
	char share[16];
	std::snprintf(share, sizeof share, "%.1f%%", 100.0 * nothing / seeds);
	Result r = check({"--quiet", write("long.DAT", file)});
	EXPECT_EQ(kindlines(r.out, bin / "long.DAT"), std::vector<std::string>{"41 long-entry"});
	EXPECT_NE(r.out.find("(all " + std::to_string(printing) + " runs)"), std::string::npos) << r.out;
	EXPECT_NE(r.out.find(std::string(share) + " of all runs"), std::string::npos) << r.out;
	EXPECT_NE(r.out.find("the entry after it, at line 42"), std::string::npos) << r.out;
}

TEST_F(Check, NamesAndTheSummary)
{
	Result r = check({"--quiet", write("bytes.DAT", "#A\n#caf\xc3\xa9 \xff\xc3\n")});
	EXPECT_EQ(r.status, 0) << r.out;
	r = check({"--quiet", write("bytes.DAT", "#A\n#caf\xc3\xa9 \xff\xc3")});
	EXPECT_NE(r.out.find("\"caf\xc3\xa9 \\xFF\\xC3\""), std::string::npos) << r.out;
	// The empty wrap-around entry of a file that ends with "#" is never
	// the one printed most often, however many runs print it.
	r = check({write("ends.DAT", "#A\n#B\n#")});
	EXPECT_NE(r.out.find("most often printed: the entry at line 2 \"B\""), std::string::npos)
		<< r.out;
	r = check({write("one.DAT", "#A\n")});
	EXPECT_TRUE(r.out.starts_with((bin / "one.DAT").string() + ": 3 bytes, 1 entry of 2 to 2 bytes\n"))
		<< r.out;
}

// The summary's histogram of the entries' shares, row by row: the
// entries no run prints (never), or a range of shares of the runs in
// thousandths of the even share, from `from` up to `to` (-1 where it goes
// on past every bound), then its entries and its bar. Each line is held to
// 72 columns, and the header to the even share of a file of entries.
struct Bars {
	bool never;
	std::int64_t from, to, entries;
	std::string bar;
};

// The thousandths of a decimal "A.B", "A.BC" or "A.BCD".
std::int64_t thousandths(const std::string &decimal)
{
	std::size_t point = decimal.find('.');
	std::string fraction = (decimal.substr(point + 1) + "00").substr(0, 3);
	return std::stoll(decimal.substr(0, point)) * 1000 + std::stoll(fraction);
}

std::vector<Bars> histogramof(const std::string &summary, std::size_t entries)
{
	const std::string header =
	        "  entries by share of runs, against the even share of 1 in " + std::to_string(entries) + ":";
	std::vector<Bars> rows;
	std::istringstream in(summary);
	bool inside = false;
	for (std::string line; std::getline(in, line);) {
		if (!inside) {
			inside = line == header;
			continue;
		}
		if (!line.starts_with("    "))
			break;
		// Within 72 columns: a character a column.
		auto columns = std::count_if(line.begin(), line.end(), [](char c) {
			return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
		});
		EXPECT_LE(columns, 72) << line;
		// "never printed", "A-B times even" or "A times even or more",
		// then "N entries" (or "1 entry") and the bar, where N is not 0.
		std::vector<std::string> words;
		std::istringstream split(line);
		for (std::string word; split >> word;)
			words.push_back(word);
		Bars b{false, 0, -1, 0, ""};
		std::size_t at = 3;
		if (words.size() >= 2 && words[0] == "never" && words[1] == "printed") {
			b.never = true;
			at = 2;
		} else if (words.size() >= 3 && words[1] == "times" && words[2] == "even") {
			std::size_t dash = words[0].find('-');
			b.from = thousandths(words[0].substr(0, dash));
			if (dash != std::string::npos)
				b.to = thousandths(words[0].substr(dash + 1));
			else if (words.size() >= 5 && words[3] == "or" && words[4] == "more")
				at = 5;
		}
		bool formed = words.size() >= at + 2 && words.size() <= at + 3 &&
		              (words[at + 1] == "entry" || words[at + 1] == "entries") &&
		              (b.never || b.to != -1 || at == 5);
		if (!formed) {
			ADD_FAILURE() << "a row of no form: " << line;
			continue;
		}
		b.entries = std::stoll(words[at]);
		if (words.size() == at + 3)
			b.bar = words[at + 2];
		EXPECT_EQ(words[at + 1] == "entry", b.entries == 1) << line;
		EXPECT_EQ(b.bar.empty(), b.entries == 0) << line;
		rows.push_back(b);
	}
	EXPECT_TRUE(inside) << "no line " << header << " in\n" << summary;
	return rows;
}

// What the seeds make of each entry of file, in file order: the runs
// that print it, by expectedcount.
std::vector<std::int64_t> runsofentries(const std::string &file)
{
	Expected x = expectedcount(file);
	std::vector<std::int64_t> runs;
	for (std::size_t h : x.hashes)
		runs.push_back(x.hits[h]);
	return runs;
}

// The runs of all the seeds, for products past an int.
constexpr std::int64_t allruns = seeds;

// n / d rounded down, for a d above 0.
std::int64_t floored(std::int64_t n, std::int64_t d)
{
	return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// Held to the seed-by-seed count: the entries no run prints in a row of
// their own, first; the others in rows of one width of the ladder 0.1,
// 0.25, 0.5 and 1 times the even share (1 / entries), centred on it, the
// narrowest that keeps every row at 12 or fewer, and where none does,
// rows of the widest with the last going on past its lower bound; each
// row with the entries whose share of the runs lies in its range, the
// first and last with some; each bar as long as its entries make it
// beside the largest row's.
TEST_F(Check, TheOddsAgainstTheEvenShare)
{
	std::string spread = "#" + std::string(3000, 'x') + "\n";
	for (int i = 0; i < 100; ++i)
		spread.append("#").append(std::to_string(i)).append("\n");
	struct {
		const char *name;
		std::string file;
		std::size_t rows;
	} cases[] = {
		{"shipped", slurp(fs::path(SOURCE) / "data" / "adagifer.DAT"), 6},
		// Like entries, which the seeds print alike within 5%: one row.
		{"twins", "#ab\n#ab\n", 1},
		{"one", "#A\n", 1},
		{"uneven", "#a\r\n#b\r\n#c\r\n", 1},
		// Runs that land on the second "#" meet a zero and print nothing.
		{"hashzero", std::string("#a\n#\0b\n#c\n", 10), 2},
		{"never", entries(200000), 8},
		{"fewseeds", "#A\n#B\n" + std::string(400000, 'x') + "\n#C\n", 2},
		// At 0.4 and 1.6 times the even share: in 13 rows of 0.1, in 5 of
		// 0.25.
		{"thirteen", "#" + std::string(78, 'a') + "\n#" + std::string(18, 'b') + "\n", 5},
		// The entry after the long one is printed some 90 times as often
		// as even, the short ones under half as often.
		{"spread", spread, 12},
	};
	const std::int64_t ladder[] = {100, 250, 500, 1000};
	for (auto &c : cases) {
		std::vector<std::int64_t> runs = runsofentries(c.file);
		auto entries = static_cast<std::int64_t>(runs.size());
		std::string path = write(std::string(c.name) + ".DAT", c.file);
		std::vector<Bars> rows = histogramof(check({path}).out, runs.size());
		ASSERT_FALSE(rows.empty()) << c.name;
		EXPECT_EQ(rows.size(), c.rows) << c.name;
		// A share as thousandths of the even share, times the seeds.
		auto scaled = [&](std::int64_t n) { return 1000 * n * entries; };
		std::int64_t never = std::count(runs.begin(), runs.end(), 0), least = seeds, most = 0;
		for (std::int64_t n : runs)
			if (n > 0) {
				least = std::min(least, n);
				most = std::max(most, n);
			}
		EXPECT_EQ(rows.front().never, never > 0) << c.name;
		if (never > 0) {
			EXPECT_EQ(rows.front().entries, never) << c.name;
		}
		// The row of a share in rows of a width, counted from the one
		// about the even share.
		auto rowat = [&](std::int64_t n, std::int64_t width) {
			return floored(2 * (scaled(n) - 1000 * allruns) + width * allruns, 2 * width * allruns);
		};
		std::int64_t width = 1000, fits = 12 - (never > 0 ? 1 : 0);
		for (std::int64_t w : ladder)
			if (rowat(most, w) - rowat(least, w) + 1 <= fits) {
				width = w;
				break;
			}
		std::size_t first = never > 0 ? 1 : 0;
		ASSERT_GT(rows.size(), first) << c.name;
		EXPECT_GT(rows[first].entries, 0) << c.name;
		EXPECT_GT(rows.back().entries, 0) << c.name;
		bool open = rowat(most, width) - rowat(least, width) + 1 > fits;
		EXPECT_EQ(rows.back().to == -1, open) << c.name;
		std::int64_t sum = 0, largest = 0;
		for (const Bars &row : rows)
			largest = std::max(largest, row.entries);
		auto reference = static_cast<double>(
		        std::max_element(rows.begin(), rows.end(), [](const Bars &a, const Bars &b) {
			        return a.entries < b.entries;
		        })->bar.size());
		EXPECT_GE(reference, 20) << c.name;
		for (std::size_t i = 0; i < rows.size(); ++i) {
			const Bars &row = rows[i];
			std::string which = std::string(c.name) + " row " + std::to_string(i);
			sum += row.entries;
			// Out of a pipe the bar is of "#", a cell each, one at least for
			// a row of any entries.
			EXPECT_EQ(row.bar.find_first_not_of('#'), std::string::npos) << which;
			double cells = reference * static_cast<double>(row.entries) / static_cast<double>(largest);
			EXPECT_NEAR(static_cast<double>(row.bar.size()), row.entries > 0 ? std::max(cells, 1.0) : 0,
			            0.5001)
			        << which;
			if (row.never)
				continue;
			EXPECT_EQ(std::count_if(runs.begin(), runs.end(),
			                        [&](std::int64_t n) {
				                        return n > 0 && scaled(n) >= row.from * allruns &&
				                               (row.to == -1 || scaled(n) < row.to * allruns);
			                        }),
			          row.entries)
			        << which;
			if (row.to == -1) {
				EXPECT_EQ(i + 1, rows.size()) << which;
			} else if (row.from > 0 || row.to - row.from == width) {
				// Of the width, and its bounds half a width off a multiple of
				// it from the even share; the first may start at 0.
				EXPECT_EQ(row.to - row.from, width) << which;
				EXPECT_EQ(((row.to - 1000) % width + width) % width, width / 2) << which;
			} else {
				EXPECT_EQ(i, first) << which;
			}
			if (i > first) {
				EXPECT_EQ(row.from, rows[i - 1].to) << which;
			}
		}
		EXPECT_EQ(sum, entries) << c.name;
	}
	// --quiet and --table show none.
	std::string path = (bin / "shipped.DAT").string();
	EXPECT_EQ(check({"--quiet", path}).out, "");
	EXPECT_EQ(check({"--table", path}).out.find("entries by"), std::string::npos);
}

// The histograms of small files, worked out by hand from the seeds'
// shares, which are held to the rows they are drawn in.
TEST_F(Check, TheOddsOfSmallFilesByHand)
{
	// Two like entries, each printed within 0.1% of the even share.
	std::vector<std::int64_t> runs = runsofentries("#ab\n#ab\n");
	for (std::int64_t n : runs)
		ASSERT_TRUE(n * 2 * 1000 >= 999 * allruns && n * 2 * 1000 < 1001 * allruns) << n;
	std::string out = check({write("twins.DAT", "#ab\n#ab\n")}).out;
	EXPECT_TRUE(out.ends_with("  entries by share of runs, against the even share of 1 in 2:\n"
	                          "    0.95-1.05 times even  2 entries  " +
	                          std::string(35, '#') + "\n"))
	        << out;
	// Of three entries, the second is never printed: the runs that land
	// before it meet its "#" and the zero byte after it. The others are
	// each printed by the runs from three of the ten offsets, 0.85 to 0.95
	// times the even share.
	std::string file("#a\n#\0b\n#c\n", 10);
	runs = runsofentries(file);
	ASSERT_EQ(runs.size(), 3u);
	EXPECT_EQ(runs[1], 0);
	for (std::int64_t n : {runs[0], runs[2]})
		ASSERT_TRUE(n * 3 * 100 >= 85 * allruns && n * 3 * 100 < 95 * allruns) << n;
	out = check({write("hashzero.DAT", file)}).out;
	std::string shown = "  entries by share of runs, against the even share of 1 in 3:\n"
	                    "    never printed         1 entry    " +
	                    std::string(18, '#') +
	                    "\n"
	                    "    0.85-0.95 times even  2 entries  " +
	                    std::string(35, '#') + "\n";
	EXPECT_NE(out.find(shown + (bin / "hashzero.DAT").string() + ":2: zero-byte: "),
	          std::string::npos)
	        << out;
	// Two entries printed by exactly 3/8 and 5/8 of the runs, 0.75 and
	// 1.25 times the even share: each the first figure of its row, not
	// the last of the row before.
	file = "xxxxxx\n#xxxxxxxxxxxxx\n#x";
	ASSERT_EQ(runsofentries(file), (std::vector<std::int64_t>{3 * allruns / 8, 5 * allruns / 8}));
	out = check({write("bounds.DAT", file)}).out;
	shown = "  entries by share of runs, against the even share of 1 in 2:\n"
	        "    0.75-0.85 times even  1 entry    " + std::string(35, '#') + "\n"
	        "    0.85-0.95 times even  0 entries\n"
	        "    0.95-1.05 times even  0 entries\n"
	        "    1.05-1.15 times even  0 entries\n"
	        "    1.15-1.25 times even  0 entries\n"
	        "    1.25-1.35 times even  1 entry    " + std::string(35, '#') + "\n";
	EXPECT_NE(out.find(shown + (bin / "bounds.DAT").string() + ": neither-end: "), std::string::npos)
	        << out;
}

// What the check writes to a terminal, with the locale variables given
// (the rest of the environment kept), run in the folder cwd, its CR LF
// back to LF.
std::string onterminal(const std::vector<std::string> &args, const std::vector<std::string> &locale,
                       const fs::path &cwd = "/")
{
	int master = posix_openpt(O_RDWR | O_NOCTTY);
	EXPECT_GE(master, 0);
	EXPECT_EQ(grantpt(master), 0);
	EXPECT_EQ(unlockpt(master), 0);
	std::string slave = ptsname(master);
	std::vector<std::string> words = startwords({.program = ADAGIFER_CHECK, .args = args});
	std::vector<char *> argv = argvof(words);
	std::vector<std::string> env;
	for (char **e = environ; *e != nullptr; ++e) {
		std::string_view v(*e);
		if (!v.starts_with("LC_") && !v.starts_with("LANG="))
			env.emplace_back(v);
	}
	env.insert(env.end(), locale.begin(), locale.end());
	std::vector<char *> envp;
	envp.reserve(env.size() + 1);
	for (std::string &v : env)
		envp.push_back(v.data());
	envp.push_back(nullptr);
	pid_t pid = fork();
	if (pid == 0) {
		setsid();
		int fd = open(slave.c_str(), O_RDWR);
		int null = open("/dev/null", O_WRONLY);
		dup2(fd, 1);
		dup2(null, 2);
		close(master);
		if (chdir(cwd.c_str()) != 0)
			_exit(127);
		execve(argv[0], argv.data(), envp.data());
		_exit(127);
	}
	std::string text;
	char buffer[4096];
	for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
		text.append(buffer, static_cast<std::size_t>(n));
	close(master);
	waitpid(pid, nullptr, 0);
	std::erase(text, '\r');
	return text;
}

// Block characters on a terminal whose locale is UTF-8, "#" on any other,
// the bars as long, in eighths of a cell, as the entries make them.
TEST_F(Check, TheOddsInBlocksOnAUtf8Terminal)
{
	std::string path = (fs::path(SOURCE) / "data" / "adagifer.DAT").string();
	std::size_t entries = ringof(slurp(path)).hashes.size();
	std::vector<Bars> piped = histogramof(check({path}).out, entries);
	// The largest row's bar, all of it whole cells.
	double cells = 0;
	std::int64_t largest = 0;
	for (const Bars &row : piped)
		if (row.entries > largest) {
			largest = row.entries;
			cells = static_cast<double>(row.bar.size());
		}
	struct {
		std::vector<std::string> locale;
		bool blocks;
	} cases[] = {
		{{"LANG=C.UTF-8"}, true},
		{{"LANG=en_US.utf8"}, true},
		{{"LANG=C"}, false},
		{{}, false},
		{{"LC_ALL=C", "LANG=C.UTF-8"}, false},
		{{"LC_ALL=C.UTF-8", "LANG=C"}, true},
		{{"LC_CTYPE=de_DE.UTF-8@euro", "LANG=C"}, true},
		// The codeset alone, as macOS names its locale, and as ssh from
		// there carries it.
		{{"LC_CTYPE=UTF-8", "LANG=C"}, true},
		{{"LANG=utf8"}, true},
		{{"LANG=Xutf8"}, false},
	};
	for (auto &c : cases) {
		std::string shown = onterminal({path}, c.locale);
		std::vector<Bars> rows = histogramof(shown, entries);
		std::string which = c.locale.empty() ? "none" : c.locale[0];
		ASSERT_EQ(rows.size(), piped.size()) << which << "\n" << shown;
		for (std::size_t i = 0; i < rows.size(); ++i) {
			EXPECT_EQ(rows[i].entries, piped[i].entries) << which;
			if (!c.blocks) {
				EXPECT_EQ(rows[i].bar, piped[i].bar) << which;
				continue;
			}
			// Whole cells "█", then one of "▏▎▍▌▋▊▉" for the eighths left.
			const std::string_view full = "\xe2\x96\x88";
			std::string_view bar = rows[i].bar;
			double eighths = 0;
			while (bar.starts_with(full)) {
				eighths += 8;
				bar.remove_prefix(full.size());
			}
			if (!bar.empty()) {
				ASSERT_EQ(bar.size(), 3u) << which << " " << rows[i].bar;
				ASSERT_TRUE(bar.starts_with("\xe2\x96")) << which;
				int part = 0x90 - static_cast<unsigned char>(bar[2]);
				ASSERT_TRUE(part >= 1 && part <= 7) << which << " " << rows[i].bar;
				eighths += part;
			}
			EXPECT_NEAR(eighths, 8 * cells * static_cast<double>(rows[i].entries) / static_cast<double>(largest), 0.5001)
				<< which;
		}
	}
}

// The shipped collection's summary as the README shows it, as a terminal
// whose locale is UTF-8 shows it, and its histogram as the manual shows
// it, as a pipe receives it: what the check prints.
TEST_F(Check, TheDocumentsShowTheShippedSummary)
{
	std::string readme = slurp(fs::path(SOURCE) / "README.md");
	std::string command = "\n$ adagifer-check data/adagifer.DAT\n";
	std::size_t at = readme.find(command);
	ASSERT_NE(at, std::string::npos) << "the README shows no summary of data/adagifer.DAT";
	// The transcript's lines after the command, to the block's end.
	std::string shown;
	std::istringstream lines(readme.substr(at + command.size()));
	for (std::string line; std::getline(lines, line) && line != "```" && !line.starts_with("$ ");)
		shown += line + "\n";
	EXPECT_EQ(shown, onterminal({"data/adagifer.DAT"}, {"LANG=C.UTF-8"}, SOURCE));
	std::string page = slurp(fs::path(SOURCE) / "man" / "adagifer-check.6");
	at = page.find("ends its summary so:\n.PP\n.EX\n");
	ASSERT_NE(at, std::string::npos) << "the manual shows no summary's end";
	std::string example;
	lines = std::istringstream(page.substr(page.find(".EX\n", at) + 4));
	for (std::string line; std::getline(lines, line) && line != ".EE";) {
		// "\-" is the manual's "-".
		for (std::size_t dash; (dash = line.find("\\-")) != std::string::npos;)
			line.erase(dash, 1);
		example += line + "\n";
	}
	std::string out = check({(fs::path(SOURCE) / "data" / "adagifer.DAT").string()}).out;
	EXPECT_TRUE(example.starts_with("  entries by ")) << example;
	EXPECT_TRUE(out.ends_with(example)) << out << "\nthe manual:\n" << example;
}

// A file longer than any offset a run can draw: its tail is out of reach.
TEST_F(Check, FilesPastTheLastOffset)
{
	std::string path = (bin / "huge.DAT").string();
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	ASSERT_GE(fd, 0);
	std::int64_t length = reach + 100001;
	ASSERT_EQ(ftruncate(fd, length), 0);
	std::string head = entries(20000);
	ASSERT_EQ(pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
	// An hour old, so that the check reads its gibibyte once.
	const timespec aged[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
	ASSERT_EQ(futimens(fd, aged), 0);
	close(fd);
	Result r = check({"--quiet", path});
	EXPECT_EQ(kindlines(r.out, path).front(), "- past-reach") << r.out;
	EXPECT_EQ(r.status, 1);
}

TEST_F(Check, ExitStatusesAndUsage)
{
	std::string clean = write("clean.DAT", collection("clean"));
	std::string flawed = write("flawed.DAT", "#A\n#B\n#");
	std::string missing = (bin / "missing.DAT").string();
	std::string usage = "usage: adagifer-check [--table] [--quiet] FILE...\n";
	std::string wrong = "adagifer-check: command-line: ";
	struct {
		std::vector<std::string> args;
		int status;
		std::string out, err; // the start of each
	} cases[] = {
		{{clean}, 0, clean + ": ", ""},
		{{"--quiet", clean}, 0, "", ""},
		{{clean, "--quiet"}, 0, "", ""},
		{{"--quiet", clean, flawed}, 1, flawed + ": both-ends", ""},
		{{"--quiet", flawed, missing, clean}, 2, flawed + ":",
		 "adagifer-check: " + missing + ": cannot-open: cannot be opened: No such file or directory\n"},
		{{"--quiet", bin.string()}, 2, "",
		 "adagifer-check: " + bin.string() + ": not-a-file: not a regular file\n"},
		{{"--help"}, 0, usage, ""},
		{{"-h"}, 0, usage, ""},
		{{"--version"}, 0, "adagifer-check " VERSION "\n", ""},
		{{}, 2, "", wrong + "no FILE given\n" + usage},
		{{"--table", "--quiet", flawed}, 1, "hash\tbytes\tseeds\tcut\tshare\ttext\n", ""},
		{{"-x", clean}, 2, "", wrong + "unknown option -x\n" + usage},
		{{"--", "--quiet"}, 2, "",
		 "adagifer-check: --quiet: cannot-open: cannot be opened: No such file or directory\n"},
		{{"--fix", clean, flawed}, 2, "", wrong + "--fix takes one FILE\n"},
		{{"--fix", "--quiet", clean}, 2, "", wrong + "--fix goes with neither --table nor --quiet\n"},
		{{"--from-percent", clean}, 2, "", wrong + "--from-percent goes with --fix\n"},
		{{"--fix", missing}, 2, "",
		 "adagifer-check: " + missing + ": cannot-open: cannot be opened: No such file or directory\n"},
		// An empty name is shown, as "".
		{{""}, 2, "", "adagifer-check: \"\": cannot-open: cannot be opened: No such file or directory\n"},
		{{"--fix", ""}, 2, "",
		 "adagifer-check: \"\": cannot-open: cannot be opened: No such file or directory\n"},
	};
	for (auto &c : cases) {
		Result r = check(c.args);
		std::string line = c.args.empty() ? "(none)" : c.args[0];
		EXPECT_EQ(r.status, c.status) << line;
		EXPECT_TRUE(r.out.starts_with(c.out)) << line << ": " << r.out;
		EXPECT_TRUE(r.err.starts_with(c.err)) << line << ": " << r.err;
		if (c.out.empty()) {
			EXPECT_EQ(r.out, "") << line;
		}
		if (c.err.empty()) {
			EXPECT_EQ(r.err, "") << line;
		}
	}
	// Every exit status is in the help, and the kinds that leave it at 0.
	Result help = check({"--help"});
	for (const char *status : {"0 no warnings that count", "1 warnings that count",
	                           "2 a file could not", "the command line is wrong"})
		EXPECT_NE(help.out.find(status), std::string::npos) << status << "\n" << help.out;
	for (const Message &m : messages)
		if (m.level == Level::note) {
			EXPECT_NE(help.out.find(m.name), std::string::npos) << m.name;
		}
}

// With several files, each row of the table says which file it is from.
TEST_F(Check, TablesOfSeveralFiles)
{
	std::string a = write("a.DAT", "#A#B#"), b = write("b.DAT", "X#A#B");
	Result one = check({"--table", a}), two = check({"--table", b});
	Result both = check({"--table", a, b});
	// One header, with a column "file" first; each file's rows after it.
	auto prefixed = [](const std::string &table, const std::string &file) {
		std::string out, header;
		std::istringstream in(table);
		std::getline(in, header);
		for (std::string row; std::getline(in, row);)
			out.append(file).append("\t").append(row).append("\n");
		return out;
	};
	std::string expected = "file\thash\tbytes\tseeds\tcut\tshare\ttext\n" + prefixed(one.out, a);
	expected += prefixed(two.out, b);
	EXPECT_EQ(both.out, expected);
	EXPECT_TRUE(one.out.starts_with("hash\t"));
	// A name holding a tab, a line end and a byte that is no UTF-8 is
	// shown as every message shows it: each row stays one line of 7 columns.
	std::string odd = write("t\tn\n\xff.DAT", "#A\n#B\n");
	Result named = check({"--table", odd, a});
	std::istringstream rows(named.out);
	for (std::string row; std::getline(rows, row);)
		EXPECT_EQ(std::count(row.begin(), row.end(), '\t'), 6) << row;
	std::string shown = (bin / "t\\x09n\\x0A\\xFF.DAT").string();
	EXPECT_NE(named.out.find("\n" + shown + "\t0\t2\t"), std::string::npos) << named.out;
}

// The table's text column holds the entry's first 40 bytes, cut where a
// character ends, and is valid UTF-8 whatever the entry holds.
TEST_F(Check, TableTextIsValidUtf8)
{
	std::string e30;
	for (int i = 0; i < 30; ++i)
		e30 += "\xc3\xa9";
	struct {
		std::string entry, text;
	} cases[] = {
		// The 40th byte is the first of an "é": the column stops before it.
		{"a" + e30, "a" + e30.substr(0, 38)},
		{e30, e30.substr(0, 40)},
		// Bytes that are not UTF-8 as \xNN, control bytes as spaces.
		{"caf\xc3\xa9\t\xff\xc3!", "caf\xc3\xa9 \\xFF\\xC3! "},
	};
	for (auto &c : cases) {
		Result r = check({"--table", write("utf8.DAT", "#" + c.entry + "\n#B\n")});
		std::istringstream in(r.out);
		std::string line;
		std::getline(in, line);
		std::getline(in, line);
		EXPECT_EQ(line.substr(line.rfind('\t') + 1), c.text) << line;
	}
}

// Files that are not what their length says, and output that cannot be
// written: each ends with 2 and says what failed.
TEST_F(Check, FilesThatChangeOrLie)
{
	// A stated length of 0 with content to read: a run prints from it, and
	// the check says it cannot count it.
	if (!fs::exists("/proc/version"))
		GTEST_SKIP() << "no /proc/version: no file here states a length of 0 and has more";
	for (const char *option : {"--quiet", "--fix"}) {
		Result r = check({option, "/proc/version"});
		EXPECT_EQ(r.out, "") << option;
		EXPECT_TRUE(r.err.starts_with("adagifer-check: /proc/version: not-a-file: ")) << r.err;
		EXPECT_EQ(r.status, 2) << option;
	}
}

TEST_F(Check, FilesThatReadShortOfTheirLength)
{
	// A stated length that reading never reaches: a file the system
	// makes up as it is read, no data file.
	for (const char *sysfs : {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/power/state"}) {
		if (!fs::exists(sysfs))
			continue;
		for (const std::vector<std::string> &args : {std::vector<std::string>{"--quiet", sysfs},
		                                      std::vector<std::string>{"--fix", sysfs}}) {
			Result r = check(args);
			EXPECT_EQ(r.status, 2) << sysfs;
			EXPECT_EQ(r.err, "adagifer-check: " + std::string(sysfs) +
			                         ": not-a-file: not a regular file: the system makes it up "
			                         "as it is read, whatever length it states\n");
			EXPECT_EQ(r.err.find("Success"), std::string::npos) << r.err;
			EXPECT_EQ(r.out, "");
		}
		return;
	}
	GTEST_SKIP() << "no file of /sys that states a length its reading never reaches";
}

// A file that grows after the check's or --fix's n-th read of it, the
// first, one in the middle, or the last: the run ends with 2, says how
// its length changed, and --fix writes nothing. The table's rows go out
// as the entries are counted: every entry's row stands before the error,
// all but the last row, of the runs that find no "#".
TEST_F(Check, FilesThatGrow)
{
	std::string growing = (capture / "growing.DAT").string(), data = collection("growing");
	std::string rows = expectedtable(data);
	rows = rows.substr(rows.find('\n') + 1);
	rows.erase(rows.rfind("(no #)"));
	enum { plain, table, fixing };
	for (int mode : {plain, table, fixing}) {
		int reads = 0; // of the whole run, which the first pass counts
		for (int pass = 0; pass < 3; ++pass) {
			int n = pass == 0 ? 1 : pass == 1 ? std::max(2, reads / 2) : reads;
			spit(growing, data);
			Input in;
			ASSERT_FALSE(openinput(growing.c_str(), in));
			Acting a{in.handle.fd, [&] { std::ofstream(growing, std::ios::app) << "#more\n"; }, n};
			testing::internal::CaptureStdout();
			testing::internal::CaptureStderr();
			int status = mode == fixing ? fixopened(growing.c_str(), in, {acting, &a}, false)
			                            : checkopened(growing.c_str(), in, {acting, &a},
			                                          mode == table, true, false);
			std::string out = testing::internal::GetCapturedStdout();
			std::string err = testing::internal::GetCapturedStderr();
			if (reads == 0) {
				reads = a.reads;
				ASSERT_GE(reads, 2) << mode;
			}
			EXPECT_EQ(status, 2) << mode << " " << n;
			EXPECT_EQ(err, "adagifer-check: " + growing + ": changed: it changed while being read: its "
			               "length changed meanwhile, from " + std::to_string(data.size()) + " to " +
			               std::to_string(data.size() + 6) + " bytes\n")
				<< mode << " " << n;
			EXPECT_EQ(out, mode == table ? rows : "") << mode << " " << n;
		}
	}
}

// A file empty when opened that has grown by the time it is read: a
// regular file that changed, said as that change, never as a file the
// system makes up, in every mode.
TEST_F(Check, AnEmptyFileThatGrowsBeforeItIsRead)
{
	std::string growing = (capture / "empty.DAT").string();
	enum { plain, table, fixing };
	for (int mode : {plain, table, fixing}) {
		spit(growing, "");
		Input in;
		ASSERT_FALSE(openinput(growing.c_str(), in));
		std::ofstream(growing, std::ios::app) << "#more\n";
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		reader data{readhandle, &in.handle.fd};
		int status = mode == fixing ? fixopened(growing.c_str(), in, data, false)
		                            : checkopened(growing.c_str(), in, data, mode == table, true,
		                                          false);
		std::string out = testing::internal::GetCapturedStdout();
		std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(status, 2) << mode;
		EXPECT_EQ(err, "adagifer-check: " + growing + ": changed: it changed while being read: its "
		               "length changed meanwhile, from 0 to 6 bytes\n")
			<< mode;
		EXPECT_EQ(out, "") << mode;
	}
}

// Two states of one file, of the same length and the same counts of "#"
// and line ends, whose entries stand elsewhere: the entries of one in
// the other's order, reversed.
std::pair<std::string, std::string> twostates()
{
	std::vector<std::string> entries;
	for (int i = 0; i < 2000; ++i) {
		std::string e = "#";
		e.append(std::to_string(i)).append(static_cast<std::size_t>(i % 61), 'x').append("\n");
		entries.push_back(e);
	}
	std::string one, other;
	for (const std::string &e : entries)
		one += e;
	for (auto e = entries.rbegin(); e != entries.rend(); ++e)
		other += *e;
	return {one, other};
}

// A file rewritten in place, now in one state and now in the other, all
// the while it is read: whenever --fix ends with 0, what it wrote is what
// it writes for a state the file held, and the check passes it; whenever
// the check ends with a status of its own, it says what it says of one.
// A write of the whole file is no one step: the system copies it in a
// page at a time, so that a writer held up between two pages leaves the
// file, for as long as it waits, the new state's first pages and the old
// one's after them, which two readings may then agree on.
TEST_F(Check, AFileRewrittenWhileRead)
{
	auto [one, other] = twostates();
	ASSERT_EQ(one.size(), other.size());
	std::string path = (capture / "rewritten.DAT").string();
	std::vector<std::string> held{one, other};
	for (std::size_t page = 4096; page < one.size(); page += 4096) {
		held.push_back(other.substr(0, page) + one.substr(page));
		held.push_back(one.substr(0, page) + other.substr(page));
	}
	std::map<std::string, std::set<std::string>> meant;
	for (const std::string &state : held) {
		spit(path, state);
		meant["--fix"].insert(check({"--fix", path}).out);
		meant["--quiet"].insert(check({path}).out);
	}
	spit(path, one);
	pid_t writer = fork();
	if (writer == 0) {
		int fd = open(path.c_str(), O_WRONLY);
		for (bool first = true;; first = !first) {
			const std::string &state = first ? other : one;
			if (pwrite(fd, state.data(), state.size(), 0) != static_cast<ssize_t>(state.size()))
				_exit(1);
		}
	}
	std::map<int, int> statuses;
	// Thirty rounds, and more while no reading has yet met a write: on a
	// loaded machine the writer may not run for a while.
	for (int i = 0; i < 30 || (statuses[2] == 0 && i < 300); ++i) {
		for (const char *option : {"--fix", "--quiet"}) {
			std::vector<std::string> args{path};
			if (std::string_view(option) == "--fix")
				args.insert(args.begin(), option);
			Result r = check(args);
			++statuses[r.status];
			if (r.status == 2) {
				EXPECT_NE(r.err.find(": changed: it changed while being read"), std::string::npos) << r.err;
				EXPECT_EQ(r.out, "") << option;
				continue;
			}
			EXPECT_TRUE(meant[option].contains(r.out)) << option << " wrote of no state the file held";
			if (std::string_view(option) == "--fix") {
				EXPECT_EQ(r.status, 0) << r.err;
				EXPECT_EQ(check({"--quiet", write("written.DAT", r.out)}).status, 0);
			}
		}
	}
	kill(writer, SIGKILL);
	waitpid(writer, nullptr, 0);
	EXPECT_GT(statuses[2], 0) << "the writer never overlapped a reading";
}

// Standard streams the run was started without: the null device holds
// their place, so no file the run opens takes it. Without standard input
// or error, --fix writes what it writes with them open; without standard
// output too, it cannot write, and says so.
TEST_F(Check, FixStartedWithoutStandardStreams)
{
	std::string path = write("n1.DAT", "tail#one\n#two\n");
	Result open = check({"--fix", path});
	ASSERT_EQ(open.status, 0) << open.err;
	std::string written = (capture / "n1.out").string(), said = (capture / "n1.err").string();
	std::vector<std::string> words = startwords({.program = ADAGIFER_CHECK, .args = {"--fix", path}});
	std::vector<char *> argv = argvof(words);
	struct {
		std::vector<int> closed;
		int status;
	} cases[] = {{{0, 2}, 0}, {{0}, 0}, {{2}, 0}, {{0, 1}, 2}, {{1}, 2}};
	for (auto &c : cases) {
		spit(written, "");
		pid_t pid = fork();
		if (pid == 0) {
			int out = ::open(written.c_str(), O_WRONLY | O_TRUNC);
			int err = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
			dup2(out, 1);
			dup2(err, 2);
			close(out);
			close(err);
			for (int fd : c.closed)
				close(fd);
			execv(argv[0], argv.data());
			_exit(127);
		}
		int status = 0;
		waitpid(pid, &status, 0);
		std::string which = std::to_string(c.closed[0]) + (c.closed.size() > 1 ? " and more" : "");
		EXPECT_EQ(WEXITSTATUS(status), c.status) << which;
		EXPECT_EQ(slurp(written), c.status == 0 ? open.out : "") << which;
		if (c.status == 2 && !std::count(c.closed.begin(), c.closed.end(), 2)) {
			EXPECT_NE(slurp(said).find("adagifer-check: standard output: output-failed: "),
			          std::string::npos)
				<< which << ": " << slurp(said);
		}
	}
}

TEST_F(Check, OutputThatFails)
{
	std::string clean = write("clean.DAT", collection("clean"));
	for (std::vector<std::string> args :
	     {std::vector<std::string>{clean}, std::vector<std::string>{"--fix", clean},
	      std::vector<std::string>{"--help"}, std::vector<std::string>{"--version"}}) {
		for (Output output : {Output::closed, Output::file}) {
			Result full = run({.program = ADAGIFER_CHECK, .args = args, .output = output,
			                   .outfile = "/dev/full"});
			EXPECT_EQ(full.status, 2) << args[0];
			EXPECT_TRUE(full.err.starts_with("adagifer-check: standard output: output-failed: "))
				<< args[0] << ": " << full.err;
		}
		// A reader gone: SIGPIPE ends the run, silently, as it ends any
		// writer of a pipeline; where the parent ignores SIGPIPE, the
		// write fails and says so.
		Result gone = run({.program = ADAGIFER_CHECK, .args = args, .output = Output::brokenpipe});
		EXPECT_EQ(gone.status, 128 + SIGPIPE) << args[0];
		EXPECT_EQ(gone.err, "") << args[0];
		gone = run({.program = ADAGIFER_CHECK, .args = args, .output = Output::ignoredpipe});
		EXPECT_EQ(gone.status, 2) << args[0];
		EXPECT_EQ(gone.err, "adagifer-check: standard output: output-failed: cannot be written: "
		                    "Broken pipe\n")
		        << args[0];
	}
	// Standard error that refuses what it is given: what was said is
	// lost, and the run ends with 2; a run that says nothing there ends as
	// it would (one started without standard error ends as it would too:
	// FixStartedWithoutStandardStreams).
	std::string joined = write("joined.DAT", "x#A\n#B\n");
	struct {
		std::vector<std::string> args;
		int status;
	} errors[] = {
		{{"--fix", joined}, 2},
		{{"--quiet", joined + ".missing"}, 2},
		{{"--fix", clean}, 0},
		{{"--quiet", clean}, 0},
	};
	for (const auto &e : errors) {
		Result full = run({.program = ADAGIFER_CHECK, .args = e.args, .errfile = "/dev/full"});
		EXPECT_EQ(full.status, e.status) << e.args[0] << " " << e.args[1];
	}
}

// Under a limit on the size of the files it writes (ulimit -f), a run
// is refused the write past it, and never killed: the scratch file's, said
// under its folder in the system's words, or standard output's, in the
// plain check, the table and --fix, each with status 2. What went out
// before the limit is the start of what the run writes without it.
TEST_F(Check, UnderAFileSizeLimit)
{
	std::string file;
	for (int i = 0; i < 400; ++i)
		file.append("#entry ").append(std::to_string(i)).append(static_cast<std::size_t>(i % 50), 'x').append("\n");
	std::string path = write("limited.DAT", file);
	fs::path tmp = capture / "tmp";
	fs::create_directory(tmp);
	auto under = [&](std::size_t bytes) {
		return std::vector<std::string>{"/usr/bin/prlimit", "--fsize=" + std::to_string(bytes), "--"};
	};
	const std::string toobig = "File too large\n";
	std::size_t half = file.size() / 2;
	Result r = run({.program = ADAGIFER_CHECK, .args = {"--fix", path}, .through = under(half),
	                .env = {"TMPDIR=" + tmp.string()}});
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, "adagifer-check: " + tmp.string() +
	                         ": scratch-failed: a scratch file cannot be made or written in this "
	                         "folder: " + toobig);
	EXPECT_EQ(r.out, "");
	const std::string outputfailed = "adagifer-check: standard output: output-failed: cannot be written: ";
	r = run({.program = ADAGIFER_CHECK, .args = {"--table", path}, .through = under(half)});
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, outputfailed + toobig);
	EXPECT_EQ(r.out, expectedtable(file).substr(0, half));
	// Standard output appended to a file already at the limit, with room
	// below it for the scratch file.
	std::string full = (capture / "full").string(), said = (capture / "said").string();
	std::size_t limit = file.size() + 1000;
	for (const std::vector<std::string> &args : {std::vector<std::string>{"--fix", path},
	                                             std::vector<std::string>{path}}) {
		spit(full, std::string(limit, 'y'));
		std::vector<std::string> words =
		        startwords({.program = ADAGIFER_CHECK, .args = args, .through = under(limit)});
		std::vector<char *> argv = argvof(words);
		pid_t pid = fork();
		if (pid == 0) {
			int out = open(full.c_str(), O_WRONLY | O_APPEND);
			int err = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
			dup2(out, 1);
			dup2(err, 2);
			setenv("TMPDIR", tmp.c_str(), 1);
			execv(argv[0], argv.data());
			_exit(127);
		}
		int status = 0;
		waitpid(pid, &status, 0);
		EXPECT_TRUE(WIFEXITED(status)) << args[0] << ": killed by signal " << WTERMSIG(status);
		EXPECT_EQ(WEXITSTATUS(status), 2) << args[0];
		EXPECT_EQ(slurp(said), outputfailed + toobig) << args[0];
		EXPECT_EQ(slurp(full), std::string(limit, 'y')) << args[0];
	}
	EXPECT_TRUE(fs::is_empty(tmp));
}

// The child's peak resident memory in KiB, from its own resource usage,
// and its exit status; its output goes to /dev/null.
std::pair<long, int> peak(const std::vector<std::string> &args)
{
	std::vector<std::string> words{ADAGIFER_CHECK};
	words.insert(words.end(), args.begin(), args.end());
	std::vector<char *> argv = argvof(words);
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
	pid_t pid;
	char *envp[] = {nullptr};
	EXPECT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp), 0);
	posix_spawn_file_actions_destroy(&fa);
	int status = 0;
	rusage usage{};
	EXPECT_EQ(wait4(pid, &status, 0, &usage), pid);
	return {usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The check and --fix in under 16 MB, whatever the file: the manual says so.
constexpr long peakkib = 16L * 1024;

class Memory : public Check {
protected:
	void SetUp() override
	{
		Check::SetUp();
#ifdef ADAGIFER_SANITIZED
		GTEST_SKIP() << "the sanitizers keep memory of their own";
#endif
#ifdef ADAGIFER_EMULATOR
		GTEST_SKIP() << "under an emulator the peak would be the emulator's";
#endif
	}
	void expectsmall(const std::string &path)
	{
		for (std::vector<std::string> args : {std::vector<std::string>{"--quiet", path},
		                                      std::vector<std::string>{"--fix", path}}) {
			auto [kib, status] = peak(args);
			EXPECT_NE(status, 2) << args[0];
			EXPECT_LT(kib, peakkib) << args[0] << " " << path;
		}
		fs::remove(path);
	}
};

// Every byte an entry: 100 million of them, written a megabyte at a time,
// since a child started by posix_spawn is charged with the peak of the
// memory it shared with this process until its exec.
TEST_F(Memory, AHundredMegabytesOfHashes)
{
	std::string path = (bin / "hashes.DAT").string();
	std::ofstream file(path, std::ios::binary);
	std::string megabyte(1'000'000, '#');
	for (int i = 0; i < 100; ++i)
		file << megabyte;
	file.close();
	expectsmall(path);
}

// Sparse: entries at the start, then zero bytes to 6 GiB.
TEST_F(Memory, ASixGibibyteFile)
{
	std::string path = (bin / "sparse.DAT").string();
	spit(path, collection("sparse"));
	fs::resize_file(path, std::uintmax_t{6} << 30);
	expectsmall(path);
}

// 2.6 GB before the first "#", which --fix writes at the end.
TEST_F(Memory, AHeadOfTwoAndAHalfGigabytes)
{
	std::string path = (bin / "head.DAT").string();
	spit(path, "");
	fs::resize_file(path, 2'600'000'000);
	std::ofstream(path, std::ios::app | std::ios::binary) << "#A\n#B\n";
	expectsmall(path);
}

// Under a limit on its address space (ulimit -v), whatever it is, a run
// on a file of five chunks does its work, or ends with 2 and says so
// after a part of what it would have written; it is never killed. The lowest limit is met, the highest does not. A
// small file after it has its table rows whole, each on a line of its own;
// copies of it, more than the run may hold open, are each refused memory
// alike, none of them left without a handle by the ones before.
TEST_F(Memory, UnderALimitOfAddressSpace)
{
	std::string text;
	for (std::uint32_t x = 1; text.size() < (5u << 20);) {
		text += "#";
		for (std::size_t n = 0; n < 100 + (x >> 24); ++n)
			text += static_cast<char>('a' + (x = x * 1103515245 + 12345) % 26);
		text += "\n";
	}
	std::string path = write("limited.DAT", text);
	std::string small = write("small.DAT", "#one\n#two\n");
	std::vector<std::string> copies(20, path);
	copies.insert(copies.begin(), "--quiet");
	std::string oom = "adagifer-check: " + path + ": out-of-memory: the system gives the run no more memory\n";
	for (std::vector<std::string> args : {std::vector<std::string>{"--quiet", path},
	                                      std::vector<std::string>{"--fix", path},
	                                      std::vector<std::string>{"--table", path, small}, copies}) {
		Result free = check(args);
		ASSERT_NE(free.status, 2) << free.err;
		// The small file's rows, which end the table, from the line's end
		// before them.
		std::string after = args.back() == small ? free.out.substr(free.out.find("\n" + small + "\t"))
		                                         : "";
		// Under 6 MiB the small file is refused memory too.
		for (long mib = after.empty() ? 4 : 6; mib <= 32; mib += 2) {
			Result r = run({.program = ADAGIFER_CHECK,
			                .args = args,
			                .through = {"/usr/bin/prlimit", "--as=" + std::to_string(mib << 20),
			                            "--nofile=16", "--"},
			                .cwd = bin});
			std::string said = args[0] + " under " + std::to_string(mib) + " MiB";
			if (r.status == 2 && args == copies) {
				std::string_view rest = r.err;
				while (rest.starts_with(oom))
					rest.remove_prefix(oom.size());
				EXPECT_EQ(rest, "") << said;
			} else if (r.status == 2) {
				EXPECT_EQ(r.err, oom) << said;
				ASSERT_TRUE(r.out.ends_with(after)) << said;
				EXPECT_TRUE(free.out.starts_with(r.out.substr(0, r.out.size() - after.size())))
				        << said;
			} else {
				EXPECT_EQ(r.status, free.status) << said << ": " << r.err;
				EXPECT_EQ(r.out, free.out) << said;
				EXPECT_EQ(r.err, free.err) << said;
			}
			if (mib == 4) {
				EXPECT_EQ(r.status, 2) << said;
			}
			if (mib == 32) {
				EXPECT_NE(r.status, 2) << said;
			}
		}
	}
	fs::remove(path);
	fs::remove(small);
}

TEST_F(Check, FixWritesWhatTheCheckPasses)
{
	struct {
		const char *name;
		std::string file;
	} cases[] = {
		{"clean", collection("clean")},
		{"bothends", "#A\n#B\n#"},
		{"neitherend", "tail of one\n#A\n#B "},
		{"bom", "\xef\xbb\xbf#A\n#B\n"},
		{"zeros", std::string("#A\0\n#\0\n#B\n", 10)},
		{"crlf", "#A\r\n#B"},
		{"nohash", "just words"},
	};
	for (auto &c : cases) {
		std::string path = write(std::string(c.name) + ".DAT", c.file);
		Result r = check({"--fix", path});
		EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
		EXPECT_EQ(slurp(path), c.file) << c.name << ": the file was touched";
		std::string again = write(std::string(c.name) + ".fixed.DAT", r.out);
		Result check2 = check({"--quiet", again});
		EXPECT_EQ(check2.status, 0) << c.name << ": " << check2.out;
	}
	// What it cannot mend it names as the check does, on standard error.
	std::string path = write("long.DAT", "#a\n#" + std::string(5000, 'L') + "\n#b\n");
	Result r = check({"--fix", path});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, slurp(path));
	EXPECT_TRUE(r.err.starts_with("standard output:2: long-entry: ")) << r.err;
	// Nothing to write: said, and nothing written.
	r = check({"--fix", write("hashes.DAT", "####")});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, (bin / "hashes.DAT").string() +
	                         ": no-entry: the result would hold no entry: nothing is written\n");
}

// --fix's scratch file lies in the folder TMPDIR names, and is gone when
// the run ends.
TEST_F(Check, FixKeepsItsScratchFileInTmpdir)
{
	std::string path = write("q.DAT", "#A\n#B\n");
	fs::path tmp = capture / "tmp";
	fs::create_directory(tmp);
	Result r = run({.program = ADAGIFER_CHECK, .args = {"--fix", path},
	                .env = {"TMPDIR=" + tmp.string()}});
	EXPECT_EQ(r.out, "#A\n#B\n");
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_TRUE(fs::is_empty(tmp));
	r = run({.program = ADAGIFER_CHECK, .args = {"--fix", path},
	         .env = {"TMPDIR=" + (tmp / "missing").string()}});
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, "adagifer-check: " + (tmp / "missing").string() +
	                         ": scratch-failed: a scratch file cannot be made or written in this "
	                         "folder: No such file or directory\n");
}

// No mode writes its output or its errors into a file it reads, however
// the file was opened as standard output or error, and whichever of its
// names opened it: each ends with 2, the file as it stood, and says why
// on standard error where that is not the file.
TEST_F(Check, NoModeWritesOverItsInput)
{
	// Outside the tree whose every change the runs report.
	std::string path = (capture / "q.DAT").string(), link = (capture / "link.DAT").string();
	std::string symlink = (capture / "symlink.DAT").string(), other = (capture / "other.DAT").string();
	// Its start joins its last entry, which --fix notes on standard error.
	const std::string data = "C\n#A\n#B\n";
	spit(path, data);
	spit(other, "#D\n");
	fs::create_hard_link(path, link);
	fs::create_symlink(path, symlink);
	struct Redirection {
		const char *shell; // as a shell writes it
		int stream, flags;
	} redirections[] = {
	        {">", 1, O_WRONLY | O_TRUNC}, {">>", 1, O_WRONLY | O_APPEND}, {"1<>", 1, O_RDWR},
	        {"2>", 2, O_WRONLY | O_TRUNC}, {"2>>", 2, O_WRONLY | O_APPEND}, {"2<>", 2, O_RDWR},
	};
	const std::vector<std::string> modes[] = {{}, {"--table"}, {"--quiet"}, {"--fix"},
	                                          {"--table", other}, {other}};
	std::string err = (capture / "err").string();
	for (const std::vector<std::string> &mode : modes)
		for (const Redirection &r : redirections)
			for (const std::string &name : {path, link, symlink}) {
				spit(path, data);
				std::vector<std::string> args = mode;
				args.push_back(path);
				std::vector<std::string> words =
				        startwords({.program = ADAGIFER_CHECK, .args = args});
				std::vector<char *> argv = argvof(words);
				pid_t pid = fork();
				if (pid == 0) {
					int fd = open(name.c_str(), r.flags);
					dup2(fd, r.stream);
					int rest = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
					dup2(rest, 3 - r.stream);
					execv(argv[0], argv.data());
					_exit(127);
				}
				int status = 0;
				waitpid(pid, &status, 0);
				std::string what = mode.empty() ? "" : mode[0];
				what += std::string(" ") + r.shell + " " + name;
				EXPECT_EQ(WEXITSTATUS(status), 2) << what;
				EXPECT_EQ(slurp(path), (r.flags & O_TRUNC) != 0 ? "" : data) << what;
				EXPECT_EQ(slurp(err), r.stream == 1 ? "adagifer-check: " + path +
				                                              ": input-is-output: input file is "
				                                              "output file\n"
				                                    : "")
				        << what;
			}
	spit(path, data);
	Result r = run({.program = ADAGIFER_CHECK, .args = {"--fix", path}, .output = Output::file,
	                .outfile = other});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(slurp(other), "#A\n#B\nC\n");
	// As a shell's ">" leaves it: emptied before the run starts.
	r = run({.program = ADAGIFER_CHECK, .args = {"--fix", path}, .output = Output::file,
	         .outfile = path});
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, "adagifer-check: " + path + ": input-is-output: input file is output file\n");
	// A FILE that is no file is that, whatever stream it is too.
	r = run({.program = ADAGIFER_CHECK, .args = {"/dev/null"}, .output = Output::file,
	         .outfile = "/dev/null"});
	EXPECT_EQ(r.status, 2);
	EXPECT_EQ(r.err, "adagifer-check: /dev/null: not-a-file: not a regular file\n");
}

// Standard output and error of this process appended to the files at
// output and error, for the redirection's life.
struct Redirected {
	int output = dup(1), error = dup(2);
	Redirected(const std::string &outpath, const std::string &errpath)
	{
		std::fflush(stdout);
		std::fflush(stderr);
		for (auto [path, fd] : {std::pair{&outpath, 1}, std::pair{&errpath, 2}}) {
			int to = open(path->c_str(), O_WRONLY | O_APPEND);
			dup2(to, fd);
			close(to);
		}
	}
	~Redirected()
	{
		dup2(output, 1);
		dup2(error, 2);
		close(output);
		close(error);
	}
};

// The file opened is held to the streams by its handle: a name that
// named another file when the names were checked, and names standard
// output or error by the time it is opened, is refused before a byte is
// read, as the run would refuse it by its name.
TEST_F(Check, ANameSwappedAfterItsCheckIsCaughtAtTheOpen)
{
	std::string path = (capture / "q.DAT").string(), other = (capture / "other.DAT").string();
	std::string name = (capture / "name.DAT").string(), err = (capture / "err").string();
	const std::string data = "#A\n#B\n";
	spit(other, data);
	for (int stream : {1, 2}) {
		spit(path, data);
		spit(err, "");
		fs::remove(name);
		fs::create_symlink(other, name);
		const char *paths[] = {name.c_str()};
		bool named = false, opened = false;
		{
			Redirected to(stream == 1 ? path : err, stream == 1 ? err : path);
			named = !intooutput(paths).empty();
			fs::remove(name);
			fs::create_symlink(path, name);
			Input in;
			Failure failed = openinput(name.c_str(), in);
			tell(name, failed);
			opened = !failed;
		}
		EXPECT_FALSE(named) << stream;
		EXPECT_FALSE(opened) << stream;
		EXPECT_EQ(slurp(path), data) << stream;
		EXPECT_EQ(slurp(err), stream == 1 ? "adagifer-check: " + name +
		                                            ": input-is-output: input file is output file\n"
		                                  : "")
		        << stream;
	}
}

// The table of file as a run of several files prints it: expectedtable's,
// with a column "file" first, file in each row.
std::string tablewithfile(const std::string &file, const std::string &data)
{
	std::istringstream rows(expectedtable(data));
	std::string table, row;
	std::getline(rows, row);
	table = "file\t" + row + "\n";
	while (std::getline(rows, row))
		table.append(file).append("\t").append(row).append("\n");
	return table;
}

// Makes name a symbolic link to target, in place of what it was.
void relink(const std::string &name, const std::string &target)
{
	unlink(name.c_str());
	EXPECT_EQ(symlink(target.c_str(), name.c_str()), 0) << name;
}

// A name swapped for standard output's file after the names' check, in
// a run's order of calls: the reports of the files before it are written
// by the time it is opened, and its refusal drops what is held for
// standard output, the table's header among it; nothing goes out after.
// In a child process, which the end of the output does not outlive.
TEST_F(Check, ANameSwappedAfterItsCheckEndsTheOutput)
{
	std::string path = (capture / "q.DAT").string(), other = (capture / "other.DAT").string();
	std::string name = (capture / "name.DAT").string(), err = (capture / "err").string();
	std::string first = (capture / "first.DAT").string();
	const std::string data = "#A\n#B\n", firstdata = "#one\n#two\n";
	spit(other, data);
	spit(first, firstdata);
	for (bool several : {false, true}) {
		spit(path, data);
		spit(err, "");
		relink(name, other);
		pid_t pid = fork();
		if (pid == 0) {
			Redirected to(path, err);
			std::vector<const char *> paths{name.c_str()};
			if (several)
				paths.insert(paths.begin(), first.c_str());
			if (!intooutput(paths).empty())
				_exit(3);
			tablehead(several);
			if (several)
				::check(first.c_str(), true, false, true);
			unlink(name.c_str());
			if (symlink(path.c_str(), name.c_str()) != 0)
				_exit(4);
			int status = ::check(name.c_str(), true, false, several);
			out("more\n");
			errout("more\n");
			flushout();
			_exit(status);
		}
		int status = 0;
		waitpid(pid, &status, 0);
		EXPECT_EQ(WEXITSTATUS(status), 2) << several;
		EXPECT_EQ(slurp(path), data + (several ? tablewithfile(first, firstdata) : "")) << several;
		EXPECT_EQ(slurp(err), "adagifer-check: " + name + ": input-is-output: input file is output file\n")
		        << several;
	}
}

// The same in the program: held at a missing file's message, which waits
// on a full pipe as its standard error, while the name after it is
// swapped for standard output's file. The run ends at the name, the
// file after it left out; what it wrote before stands.
TEST_F(Check, ANameSwappedDuringTheRunEndsIt)
{
	std::string path = (capture / "q.DAT").string(), other = (capture / "other.DAT").string();
	std::string name = (capture / "name.DAT").string(), missing = (capture / "missing.DAT").string();
	std::string first = (capture / "first.DAT").string(), last = (capture / "last.DAT").string();
	const std::string data = "#A\n#B\n", firstdata = "#one\n#two\n";
	spit(path, data);
	spit(other, data);
	spit(first, firstdata);
	spit(last, "#three\n#four\n");
	relink(name, other);
	int pipefd[2];
	ASSERT_EQ(pipe(pipefd), 0);
	// Full, so that the first message waits for the test to read.
	fcntl(pipefd[1], F_SETFL, O_NONBLOCK);
	std::size_t filled = 0;
	for (std::size_t size : {std::size_t{4096}, std::size_t{1}})
		for (std::string bytes(size, 'x');
		     ::write(pipefd[1], bytes.data(), size) == static_cast<ssize_t>(size);)
			filled += size;
	fcntl(pipefd[1], F_SETFL, 0);
	std::vector<std::string> words =
	        startwords({.program = ADAGIFER_CHECK, .args = {"--table", first, missing, name, last}});
	std::vector<char *> argv = argvof(words);
	pid_t pid = fork();
	if (pid == 0) {
		int fd = open(path.c_str(), O_WRONLY | O_APPEND);
		dup2(fd, 1);
		dup2(pipefd[1], 2);
		close(pipefd[0]);
		execv(argv[0], argv.data());
		_exit(127);
	}
	close(pipefd[1]);
	// The first file's report is written before the missing one is tried.
	for (int i = 0; i < 6000 && slurp(path) == data; ++i)
		usleep(10000);
	relink(name, path);
	std::string said;
	char buffer[4096];
	for (ssize_t n; (n = read(pipefd[0], buffer, sizeof buffer)) > 0;)
		said.append(buffer, static_cast<std::size_t>(n));
	close(pipefd[0]);
	int status = 0;
	waitpid(pid, &status, 0);
	EXPECT_EQ(WEXITSTATUS(status), 2);
	EXPECT_EQ(slurp(path), data + tablewithfile(first, firstdata));
	ASSERT_GE(said.size(), filled);
	EXPECT_EQ(said.substr(filled),
	          "adagifer-check: " + missing + ": cannot-open: cannot be opened: No such file or directory\n"
	          "adagifer-check: " + name + ": input-is-output: input file is output file\n");
}

// The characters a terminal or a viewer acts on rather than shows (C0
// and C1 controls, the line and paragraph separators, the bidirectional
// controls) are shown by one rule: in an entry's words, in the summary,
// the warnings and the table, as a space; in a file's name, each byte as
// \xNN. Their neighbours are shown as they are.
TEST_F(Check, ControlsAreShownByOneRule)
{
	struct Character {
		char32_t point;
		bool control;
	} characters[] = {
	        {0x1b, true},    {0x7f, true},    {0x80, true},    {0x85, true},    {0x9b, true},
	        {0x9f, true},    {0x2028, true},  {0x2029, true},  {0x202a, true},  {0x202e, true},
	        {0x2066, true},  {0x2069, true},  {0xa0, false},   {0x2027, false}, {0x202f, false},
	        {0x2065, false}, {0x206a, false}, {0xe9, false},
	};
	// The point in UTF-8, as the files hold it.
	auto utf8 = [](char32_t c) {
		auto byte = [](char32_t b) { return static_cast<char>(b); };
		if (c < 0x80)
			return std::string(1, byte(c));
		if (c < 0x800)
			return std::string{byte(0xc0 | c >> 6), byte(0x80 | (c & 0x3f))};
		return std::string{byte(0xe0 | c >> 12), byte(0x80 | (c >> 6 & 0x3f)), byte(0x80 | (c & 0x3f))};
	};
	for (const Character &point : characters) {
		struct {
			std::string bytes;
			bool control;
		} c{utf8(point.point), point.control};
		std::string hex;
		for (char b : c.bytes) {
			char text[5];
			std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned char>(b));
			hex += text;
		}
		std::string file = "n" + c.bytes + ".DAT";
		std::string filename = "n" + (c.control ? hex : c.bytes) + ".DAT";
		std::string words = c.control ? "A B" : "A" + c.bytes + "B";
		// The entry without a line end is named by a warning of its own.
		write(file, "#x\n#A" + c.bytes + "B");
		Result r = check({file});
		std::string start = filename + ": ";
		start += std::to_string(6 + c.bytes.size()) + " bytes";
		EXPECT_TRUE(r.out.starts_with(start)) << hex << ": " << r.out;
		EXPECT_NE(r.out.find("printed: the entry at line 2 \"" + words + "\""), std::string::npos)
		        << hex << ": " << r.out;
		EXPECT_NE(r.out.find("\n" + filename + ":2: no-line-end: "), std::string::npos) << hex;
		EXPECT_NE(r.out.find("the entry at line 2 \"" + words + "\"\n"), std::string::npos) << hex;
		Result table = check({"--table", file, file});
		EXPECT_NE(table.out.find("\n" + filename + "\t3\t"), std::string::npos) << hex << table.out;
		EXPECT_NE(table.out.find("\t" + words + "\n"), std::string::npos) << hex << table.out;
		if (c.control) {
			EXPECT_EQ(r.out.find(c.bytes), std::string::npos) << hex;
			EXPECT_EQ(table.out.find(c.bytes), std::string::npos) << hex;
		}
	}
}

// A file's name is shown alike in the summary, the warnings, the errors
// and the table: on one line, with no byte that a terminal takes for a
// control, and a name of plain UTF-8 as it is.
TEST_F(Check, NamesAreShownOnOneLine)
{
	struct Name {
		std::string file, shown;
	} names[] = {
	        {"line\nend.DAT", "line\\x0Aend.DAT"},
	        {"tab\there.DAT", "tab\\x09here.DAT"},
	        {"esc\x1b[31m.DAT", "esc\\x1B[31m.DAT"},
	        {"cr\rhere.DAT", "cr\\x0Dhere.DAT"},
	        {"csi\xc2\x9b.DAT", "csi\\xC2\\x9B.DAT"},
	        {"latin\xe9.DAT", "latin\\xE9.DAT"},
	        {"proverbs-\xc3\xa9.DAT", "proverbs-\xc3\xa9.DAT"},
	};
	for (const Name &n : names) {
		// A warning of its own: no line end after the last entry.
		write(n.file, "#A\n#B");
		Result r = check({n.file});
		EXPECT_TRUE(r.out.starts_with(n.shown + ": 5 bytes, 2 entries")) << r.out;
		EXPECT_NE(r.out.find("\n" + n.shown + ":2: no-line-end: "), std::string::npos) << r.out;
		r = check({"--table", n.file, n.file});
		EXPECT_TRUE(r.out.find("\n" + n.shown + "\t0\t") != std::string::npos) << r.out;
		r = check({n.file + ".missing"});
		EXPECT_TRUE(r.err.starts_with("adagifer-check: " + n.shown + ".missing: cannot-open: "))
		        << r.err;
		for (const std::string *text : {&r.out, &r.err})
			EXPECT_EQ(std::count(text->begin(), text->end(), '\n'),
			          std::count(n.shown.begin(), n.shown.end(), '\n') + (text == &r.err ? 1 : 0));
	}
}

TEST_F(Check, FixFromPercent)
{
	std::string path = write("quotes.txt", "First one.\n%\nSecond,\n  on two lines.\n%\nA #1 quote.\n%\n%\nLast.");
	Result r = check({"--fix", "--from-percent", path});
	EXPECT_EQ(r.out, "#First one.\n#Second,\n  on two lines.\n#Last.\n");
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, path + ":6: hash-in-entry: a \"#\" in this entry, which \"#\" would split: left out\n");
	// No byte order mark is kept, and "%" with blanks or a CR separates.
	path = write("marked.txt", "\xef\xbb\xbfone\n%  \ntwo\r\n%\r\nthree\n");
	r = check({"--fix", "--from-percent", path});
	EXPECT_EQ(r.out, "#one\n#two\r\n#three\n");
	EXPECT_EQ(r.status, 0) << r.err;
	// Without --from-percent, refused and named.
	r = check({"--fix", path});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "");
	EXPECT_NE(r.err.find("--from-percent"), std::string::npos) << r.err;
}

// The kinds the manual lists, with the exit status each sets, are the
// program's own.
TEST_F(Check, TheDocumentsListEveryKind)
{
	std::set<std::string> own;
	for (const Message &m : messages)
		own.insert(std::string(m.name) + " " + std::to_string(m.level == Level::error ? 2 : m.level == Level::warning ? 1 : 0));
	// The manual: ".TP", ".B kind", then "(status N)" in the section KINDS.
	std::set<std::string> manual;
	std::istringstream page(slurp(fs::path(SOURCE) / "man" / "adagifer-check.6"));
	bool inkinds = false;
	std::string previous;
	for (std::string line; std::getline(page, line); previous = line) {
		if (line.starts_with(".SH"))
			inkinds = line == ".SH KINDS";
		if (inkinds && previous.starts_with(".B ") && line.starts_with("(status ")) {
			// "\-" is the manual's "-".
			std::string name;
			for (char c : previous.substr(3))
				if (c != '\\')
					name += c;
			manual.insert(name.append(" ").append(line, 8, 1));
		}
	}
	EXPECT_EQ(manual, own);
}

} // namespace
