// SPDX-License-Identifier: ISC
// adagifer-check --fix, called directly: what it writes, what it says of
// the file, and what the check finds in what it wrote.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "checkfile.h"
#include "fix.h"
#include "input.h"
#include "memfile.h"
#include "scan.h"

namespace {

class Fix : public Datafile {
protected:
	Fixed x;
	Failure failed;
	std::string text;

	// Fixes the file of length bytes read through data as fix does, into
	// a fresh x, and what stopped it into failed.
	void fixby(const reader &data, std::int64_t length, bool frompercent = false,
	           int runs = seeds, int (*make)() = scratchfile)
	{
		x = Fixed();
		failed = fix(data, length, frompercent, x, runs, make);
	}

	// Fixes file: the fixed text, x holding the rest.
	std::string run(const std::string &file, bool frompercent = false)
	{
		fixby(readerof(file), static_cast<std::int64_t>(file.size()), frompercent);
		EXPECT_FALSE(failed) << failed.why;
		text.assign(static_cast<std::size_t>(x.length), '\0');
		if (x.length > 0) {
			EXPECT_EQ(readat(x.scratch.fd, 0, text), x.length);
		}
		return text;
	}

	int status() const { return std::max(::status(x.notes), ::status(x.written)); }

	// The kinds of the notes, then of the findings in what was written.
	std::vector<std::string> said() const
	{
		std::vector<std::string> all;
		for (const Findings *f : {&x.notes, &x.written})
			for (std::size_t k = 0; k < kindcount; ++k)
				for (const Finding &y : f->listed[k])
					all.push_back((y.line > 0 ? std::to_string(y.line) : "-") + " " +
					              messages[k].name);
		return all;
	}
};

using Said = std::vector<std::string>;

TEST_F(Fix, TheCleanLayout)
{
	struct {
		const char *name;
		std::string file, fixed;
		Said said;
		int status;
	} cases[] = {
		{"clean", "#A\n#B\n", "#A\n#B\n", {}, 0},
		{"bothends", "#A\n#B\n#", "#A\n#B\n", {}, 0},
		// The joined entry is kept as the program prints it, and said so.
		{"neitherend", "tail of one\n#A\n#B ", "#A\n#B tail of one\n", {"- joined"}, 0},
		{"noends", "#A#B#C", "#A\n#B\n#C\n", {}, 0},
		{"bom", "\xef\xbb\xbf#A\n#B\n", "#A\n#B\n", {}, 0},
		{"bomonly", "\xef\xbb\xbfjust words", "#just words\n", {}, 0},
		// An entry left with blanks alone would print a bare blank line.
		{"zeros", std::string("#A\0\n#\0\n#B\n", 10), "#A\n#B\n", {}, 0},
		{"empties", "#A\n##\n#B\n", "#A\n#B\n", {}, 0},
		{"blanks", "#A\n# \t\r\n\n#B\n#  ", "#A\n#B\n", {}, 0},
		{"blankwrap", " \n#A\n#B\n#\t", "#A\n#B\n", {}, 0},
		{"blankbeforetext", "#A\n# \n x\n", "#A\n# \n x\n", {}, 0},
		// CR LF throughout: the last entry too, and a bare CR becomes CR LF.
		{"crlf", "#A\r\n#B", "#A\r\n#B\r\n", {}, 0},
		{"crlfcr", "#A\r\n#B\r\n#C\r", "#A\r\n#B\r\n#C\r\n", {}, 0},
		{"mixed", "#A\r\n#B\n#C", "#A\r\n#B\n#C\n", {}, 0},
		{"nohash", "just words", "#just words\n", {}, 0},
		{"midline", "#be #1.\n#Next.\n", "#be \n#1.\n#Next.\n", {"1 mid-line-hash"}, 1},
		// A mark before "#" is no "#" inside a line.
		{"bomhash", "\xef\xbb\xbf#a\n#b\n#c\n", "#a\n#b\n#c\n", {}, 0},
	};
	for (auto &c : cases) {
		EXPECT_EQ(run(c.file), c.fixed) << c.name;
		EXPECT_EQ(said(), c.said) << c.name;
		EXPECT_EQ(status(), c.status) << c.name;
	}
}

// A result without an entry is not written, and said so.
TEST_F(Fix, NothingToWrite)
{
	for (const std::string &file : {std::string(), std::string("#"), std::string("###"),
	                         std::string("\0\0\0", 3), std::string("\xef\xbb\xbf")}) {
		EXPECT_EQ(run(file), "") << file;
		EXPECT_EQ(said(), Said{"- no-entry"}) << file;
		EXPECT_EQ(status(), 1) << file;
	}
}

// What --fix cannot mend it writes, and names as the check would.
TEST_F(Fix, WhatItCannotMendIsNamed)
{
	std::string file = "#a\n#" + std::string(5000, 'L') + "\n#b\n";
	EXPECT_EQ(run(file), file);
	EXPECT_EQ(said(), Said{"2 long-entry"});
	EXPECT_EQ(status(), 1);

	std::string many;
	for (int i = 0; i < 70000; ++i)
		many.append("#").append(std::to_string(i)).append("\n");
	EXPECT_EQ(run(many), many);
	EXPECT_GT(x.written.total[ordinal(Kind::neverprinted)], 0);
	EXPECT_EQ(status(), 1);

	// A file of "%" lines is not rewritten without --from-percent.
	EXPECT_EQ(run("one\n%\ntwo\n"), "");
	EXPECT_EQ(x.scratch.fd, -1);
	EXPECT_EQ(said(), Said{"- percent-file"});
	EXPECT_EQ(status(), 1);
}

// A scratch file the system stops taking, its first chunk or a later
// one, is said under its folder with the system's own words for it.
TEST_F(Fix, AScratchFileThatFillsUp)
{
	std::string many;
	for (int i = 0; many.size() < 3 * chunksize; ++i)
		many.append("#").append(std::to_string(i)).append("\n");
	for (const std::string &file : {std::string("#a\n#b\n"), many}) {
		fixby(readerof(file), static_cast<std::int64_t>(file.size()), false, 256,
		      [] { return ::open("/dev/full", O_RDWR); });
		EXPECT_EQ(failed.kind, Kind::scratchfailed) << file.size();
		EXPECT_EQ(failed.why, std::strerror(ENOSPC)) << file.size();
		EXPECT_EQ(failed.subject, scratchfolder()) << file.size();
	}
}

TEST_F(Fix, FromPercent)
{
	struct {
		const char *name;
		std::string file, fixed;
		Said said;
	} cases[] = {
		{"plain", "First one.\n%\nSecond,\n  on two lines.\n%\nA #1 quote.\n%\n%\nLast.",
		 "#First one.\n#Second,\n  on two lines.\n#Last.\n", {"6 hash-in-entry"}},
		// Blanks and a CR after the "%" still make a separator.
		{"blanks", "one\n%  \t\ntwo\n%\r\nthree\n%\r", "#one\n#two\n#three\n", {}},
		{"crlf", "one\r\n%\r\ntwo\r\n", "#one\r\n#two\r\n", {}},
		// No mark left inside the first entry.
		{"bom", "\xef\xbb\xbfone\n%\ntwo\n", "#one\n#two\n", {}},
		{"notseparators", "a\n %\n%a\n", "#a\n %\n%a\n", {}},
		{"hashfirst", "#a\n%\nb\n", "#b\n", {"1 hash-in-entry"}},
		{"blankentries", "\n \n%\na\n%\n\t\r\n%\n\n", "#a\n", {}},
	};
	for (auto &c : cases) {
		EXPECT_EQ(run(c.file, true), c.fixed) << c.name;
		EXPECT_EQ(said(), c.said) << c.name;
	}
}

// Dropped bytes past the chunks that are read and written.
TEST_F(Fix, LongRunsOfDroppedBytes)
{
	EXPECT_EQ(run(std::string(3 << 20, '\0') + "#a\n#b\n"), "#a\n#b\n");
	EXPECT_EQ(said(), Said{});
	EXPECT_EQ(run("x\n%" + std::string(3 << 20, ' ') + "\ny\n", true), "#x\n#y\n");
}

// A reader of the file at path that, after its n-th read, writes other
// over the file in place, as a writer that saves the file meanwhile.
struct Rewriting {
	int handle;
	std::string path, other;
	int n, reads = 0;
};

long rewriting(void *from, std::int64_t offset, std::span<char> into)
{
	auto &r = *static_cast<Rewriting *>(from);
	long got = readat(r.handle, offset, into);
	if (++r.reads == r.n) {
		int fd = ::open(r.path.c_str(), O_WRONLY);
		EXPECT_EQ(pwrite(fd, r.other.data(), r.other.size(), 0), static_cast<ssize_t>(r.other.size()));
		close(fd);
	}
	return got;
}

// The entries of file in another order: the same length, the same "#"
// and line ends, "#" elsewhere.
std::string shuffled(const std::string &file, std::mt19937 &random)
{
	std::vector<std::string> entries;
	for (std::size_t at = 0; at < file.size();) {
		std::size_t next = std::min(file.find('#', at + 1), file.size());
		entries.push_back(file.substr(at, next - at));
		at = next;
	}
	std::shuffle(entries.begin(), entries.end(), random);
	std::string out;
	for (const std::string &e : entries)
		out += e;
	return out;
}

// Whenever --fix would write a file written over between two of its
// reads, what it wrote is what it writes of one state the file held, and
// where it would end with 0, the check passes it: a file written to
// between its first read and its last has changed.
TEST_F(Fix, AFileWrittenOverBetweenReads)
{
	std::mt19937 random(23);
	std::string path = (dir / "data").string();
	for (int trial = 0; trial < 40; ++trial) {
		// Short files, and one past a chunk, of entries some empty, some
		// blanks; in every other file each ends a line, so that the
		// states differ in no count the scan keeps, "#" inside lines among
		// them.
		std::string one;
		std::size_t entries = trial == 0 ? 40000 : 2 + random() % 12;
		const char *parts[] = {"bc\n", "", " \n", "d\r\n", "a", "efg"};
		for (std::size_t i = 0; i < entries; ++i)
			one.append("#").append(parts[random() % (trial % 2 == 0 ? 4 : 6)]);
		std::string other = shuffled(one, random);
		std::set<std::string> meant;
		for (const std::string *state : {&one, &other}) {
			run(*state);
			meant.insert(text);
		}
		for (int n = 1; n <= 4; ++n) {
			spit(path, one);
			Input in;
			ASSERT_FALSE(openinput(path.c_str(), in));
			Rewriting r{in.handle.fd, path, other, n};
			fixby({rewriting, &r}, static_cast<std::int64_t>(one.size()));
			bool same = !changes(path.c_str(), in);
			EXPECT_EQ(same, r.reads < n) << trial << " " << n;
			if (failed || !same)
				continue;
			std::string written(static_cast<std::size_t>(x.length), '\0');
			ASSERT_EQ(readat(x.scratch.fd, 0, written), x.length);
			EXPECT_TRUE(meant.contains(written)) << trial << " " << n;
			if (status() != 0)
				continue;
			int scratch = x.scratch.fd;
			Counts c;
			Findings f;
			ASSERT_FALSE(count({readhandle, &scratch}, x.length, c,
			                   [&](const Counted &e) { judgeentry(f, c, e); }));
			judgefile(f, c);
			EXPECT_EQ(::status(f), 0) << trial << " " << n;
		}
	}
}


// A file whose bytes change between reads while its stamp stays: --fix
// writes what it writes of one of its states, or says it changed.
TEST_F(Fix, AFileChangedWithoutItsTimes)
{
	std::mt19937 random(5);
	std::string entries;
	while (entries.size() < 3 * chunksize)
		entries.append("#").append(std::to_string(random())).append("\n");
	// Entries of three chunks in two orders; a start before the first "#",
	// read again at the end, in two wordings, the entries after it in two
	// orders.
	std::pair<std::string, std::string> states[] = {
	        {entries, shuffled(entries, random)},
	        {"tail one\n#a\n#b\n", "tail two\n#b\n#a\n"},
	};
	for (const auto &[one, other] : states) {
		std::set<std::string> meant{run(one), run(other)};
		for (int n = 1; n <= 8; ++n) {
			Switching s{{one}, {other}, n};
			fixby({switching, &s}, static_cast<std::int64_t>(one.size()), false, 256);
			if (failed.kind == Kind::changed)
				continue;
			ASSERT_FALSE(failed) << n << ": " << failed.why;
			std::string written(static_cast<std::size_t>(x.length), '\0');
			ASSERT_EQ(readat(x.scratch.fd, 0, written), x.length);
			EXPECT_TRUE(meant.contains(written)) << one.size() << " " << n;
		}
	}
}


// A capital letter moved 64 bytes on between the two readings (bytes 7
// and 71 of the entry's text): the same bytes, the same sums of words and
// of their running sums, and a change all the same.
TEST_F(Fix, ACapitalMovedOnBetweenReadings)
{
	const auto [one, other] = capitalmoved();
	Switching s{{one}, {other}, 2};
	fixby({switching, &s}, static_cast<std::int64_t>(one.size()), false, 256);
	EXPECT_EQ(failed.kind, Kind::changed);
	EXPECT_EQ(failed.why, "its bytes changed meanwhile");
}

// Between the two readings, what changes only the file's status (its
// mode, owner, links, time of reading) leaves --fix's reading
// whole; a write, a new length, and another file renamed over its name
// are told apart, each by name.
TEST_F(Fix, OnlyWhatTheBytesCouldDifferByIsAChange)
{
	std::string path = (dir / "data").string(), data = "#a\n#b\n";
	auto touch = [&](bool access) {
		timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
		times[access ? 0 : 1] = {123456789, 5};
		ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
	};
	struct Case {
		const char *what;
		std::function<void()> act;
		std::string said; // what changes says, empty for nothing
	} cases[] = {
	        {"chmod", [&] { ASSERT_EQ(chmod(path.c_str(), 0600), 0); }, ""},
	        {"chown", [&] { ASSERT_EQ(chown(path.c_str(), getuid(), getgid()), 0); }, ""},
	        {"ln", [&] { ASSERT_EQ(link(path.c_str(), (path + ".link").c_str()), 0); }, ""},
	        {"touch -a", [&] { touch(true); }, ""},
	        {"touch -m", [&] { touch(false); }, "written to meanwhile"},
	        {"append",
	         [&] { std::ofstream(path, std::ios::app) << "#c\n"; },
	         "its length changed meanwhile, from 6 to 9 bytes"},
	        {"mv new x",
	         [&] {
		         spit(path + ".new", data);
		         ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
	         },
	         "replaced meanwhile: its name names another file now"},
	};
	for (const Case &c : cases) {
		std::filesystem::remove(path + ".link");
		spit(path, data);
		Input in;
		ASSERT_FALSE(openinput(path.c_str(), in));
		Acting a{in.handle.fd, c.act, 1};
		fixby({acting, &a}, in.length, false, 256);
		EXPECT_FALSE(failed) << c.what << ": " << failed.why;
		Failure after = changes(path.c_str(), in);
		EXPECT_EQ(static_cast<bool>(after), !c.said.empty()) << c.what;
		if (after) {
			EXPECT_EQ(after.kind, Kind::changed) << c.what;
		}
		EXPECT_EQ(after.why, c.said) << c.what;
	}
}

} // namespace
