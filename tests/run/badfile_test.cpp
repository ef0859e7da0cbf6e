// SPDX-License-Identifier: ISC
// The built program against data files, program paths and outputs that
// anyone may have made: one case per row, each with its exact result.
#include <cstdint>

#include "launch.h"

namespace {

std::string repeated(std::string_view text, std::size_t times)
{
	std::string all;
	for (std::size_t i = 0; i < times; ++i)
		all += text;
	return all;
}

// Bytes of every value, zero and "#" among them, the same on every run.
std::string garbage(std::size_t size)
{
	std::string bytes(size, '\0');
	std::uint32_t x = 12345;
	for (auto &b : bytes) {
		x = x * 1103515245u + 12345u;
		b = static_cast<char>(x >> 24);
	}
	return bytes;
}

// Entries of the given length, three of them, "#" at each start.
std::string longentries(std::size_t length)
{
	std::string file;
	for (char c : {'a', 'b', 'c'})
		file.append("#").append(length, c);
	return file;
}

struct DataCase {
	const char *name;
	void (*make)(const fs::path &datafile);
	// The messages; nothing printed at any offset; the window's entry.
	enum { cantopen, cantread, nothing, window } expect;
	bool asnobody = false; // run by a user whom the file's permissions refuse
};

const DataCase datacases[] = {
	{"missing", [](const fs::path &) {}, DataCase::cantopen},
	{"danglinglink", [](const fs::path &p) { fs::create_symlink("gone", p); }, DataCase::cantopen},
	{"linkloop", [](const fs::path &p) { fs::create_symlink(p.filename(), p); }, DataCase::cantopen},
	{"folder", [](const fs::path &p) { fs::create_directory(p); }, DataCase::cantread},
	{"fifo", [](const fs::path &p) { mkfifo(p.c_str(), 0600); }, DataCase::cantread},
	{"devnull", [](const fs::path &p) { fs::create_symlink("/dev/null", p); }, DataCase::cantread},
	{"devzero", [](const fs::path &p) { fs::create_symlink("/dev/zero", p); }, DataCase::cantread},
	{"unreadable",
	 [](const fs::path &p) {
		 spit(p, collection("secret"));
		 fs::permissions(p, fs::perms::none);
	 },
	 DataCase::cantopen, true},
	{"empty", [](const fs::path &p) { spit(p, ""); }, DataCase::nothing},
	{"nohash", [](const fs::path &p) { spit(p, "just words\n"); }, DataCase::nothing},
	{"onehash", [](const fs::path &p) { spit(p, "one #entry\n"); }, DataCase::window},
	{"garbage", [](const fs::path &p) { spit(p, garbage(10000)); }, DataCase::window},
	{"allhash", [](const fs::path &p) { spit(p, std::string(5000, '#')); }, DataCase::nothing},
	{"allzero", [](const fs::path &p) { spit(p, std::string(5000, '\0')); }, DataCase::nothing},
	{"zerosbetween",
	 [](const fs::path &p) { spit(p, repeated(std::string("#one\n\0#two\n", 11), 300)); },
	 DataCase::window},
	{"entries4095", [](const fs::path &p) { spit(p, longentries(4095)); }, DataCase::window},
	{"entries4096", [](const fs::path &p) { spit(p, longentries(4096)); }, DataCase::window},
	{"entries10000", [](const fs::path &p) { spit(p, longentries(10000)); }, DataCase::window},
	{"crlf", [](const fs::path &p) { spit(p, repeated("#line\r\n", 500)); }, DataCase::window},
	{"dated2040",
	 [](const fs::path &p) {
		 spit(p, collection("2040"));
		 EXPECT_TRUE(datedpast2038(p));
	 },
	 DataCase::window},
};

void PrintTo(const DataCase &c, std::ostream *os) { *os << c.name; }

class DataFile : public Run, public testing::WithParamInterface<DataCase> {};

TEST_P(DataFile, EndsAsItMust)
{
	const DataCase &c = GetParam();
	std::string program = (bin / "adagifer").string();
	std::string datafile = program + ".DAT";
	c.make(datafile);
	Launch l{.program = program};
	if (c.asnobody && geteuid() == 0) {
		// Root reads every file: run as nobody, who may walk the tree.
		fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec |
		                              fs::perms::others_exec);
		l.through = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
	}

	if (c.expect == DataCase::window) {
		std::string file = slurp(datafile);
		expectentry(l, static_cast<std::int64_t>(file.size()), [&](std::int64_t offset) {
			return windowentry(file, static_cast<std::size_t>(offset));
		});
		return;
	}
	Result r = run(l);
	EXPECT_EQ(r.out, c.expect == DataCase::nothing    ? ""
	                 : c.expect == DataCase::cantopen ? "Can't open data file " + datafile
	                                                  : "Can't read from data file " + datafile);
	EXPECT_EQ(r.status, c.expect == DataCase::nothing ? 0 : 1);
	EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Rows, DataFile, testing::ValuesIn(datacases),
                         [](const auto &row) { return std::string(row.param.name); });

// Files past 4 GiB are read where they should be. A run draws no offset
// past reach, about 1 GiB: this length, cut to 32 bits, is 12345 bytes
// and would draw other offsets, where 5 GiB would draw the same.
TEST_F(Run, SparseFilePastFourGiB)
{
	constexpr std::int64_t length = (std::int64_t{4} << 30) + 12345;
	plantsparse(bin / "adagifer.DAT", length);
	expectentry({.program = (bin / "adagifer").string()}, length,
	            [](std::int64_t offset) { return std::string("E").append(std::to_string(offset)); });
}

struct PathCase {
	const char *name;
	std::string folder; // below the tree's root
};

const PathCase pathcases[] = {
	{"spaces", "with  some spaces "},
	{"percent_s", "%s%s%s%s"},
	{"percent_n", "%n%n%n%n"},
	{"nonascii", "gr\xc3\xbc\xc3\x9f  \xe6\x97\xa5\xe6\x9c\xac \xff\xfe"},
	{"dottedfolder", "x.y"},
	// About 2,000 bytes in all, in names within the 255-byte limit.
	{"long2000", repeated(std::string(199, 'd') + ".e/", 10)},
};

void PrintTo(const PathCase &c, std::ostream *os) { *os << c.name; }

class ProgramPath : public Run, public testing::WithParamInterface<PathCase> {};

TEST_P(ProgramPath, FindsItsDataFileBesideIt)
{
	fs::path folder = root / GetParam().folder;
	fs::create_directories(folder);
	fs::copy_file(bin / "adagifer", folder / "adagifer");
	std::string program = (folder / "adagifer").string();

	Result r = run({.program = program});
	EXPECT_EQ(r.out, "Can't open data file " + program + ".DAT");
	EXPECT_EQ(r.status, 1);
	std::string data = collection("path");
	spit(folder / "adagifer.DAT", data);
	expectentry({.program = program}, data);
	expectentry({.program = "adagifer", .path = folder.string()}, data);
}

INSTANTIATE_TEST_SUITE_P(Rows, ProgramPath, testing::ValuesIn(pathcases),
                         [](const auto &row) { return std::string(row.param.name); });

struct OutputCase {
	const char *name;
	std::string file;
	Output output;
	int status;
	std::vector<std::string> through{};
};

const OutputCase outputcases[] = {
	{"closed", "", Output::closed, 1},
	{"devfull", "/dev/full", Output::file, 1},
	// The reader gone: SIGPIPE ends the run, silently, as it ends any tool.
	{"brokenpipe", "", Output::brokenpipe, 128 + SIGPIPE},
	{"brokenpipe_sigpipeignored", "", Output::ignoredpipe, 1},
	// A limit on the size of the files it writes (ulimit -f): SIGXFSZ, as
	// for any tool.
	{"filesizelimit", "", Output::capture, 128 + SIGXFSZ, {"/usr/bin/prlimit", "--fsize=0", "--"}},
};

void PrintTo(const OutputCase &c, std::ostream *os) { *os << c.name; }

class Outputs : public Run, public testing::WithParamInterface<OutputCase> {};

TEST_P(Outputs, AnEntryThatCannotBeWrittenFails)
{
	const OutputCase &c = GetParam();
	std::string data = collection("out");
	spit(bin / "adagifer.DAT", data);
	Result r = run({.program = (bin / "adagifer").string(), .through = c.through,
	                .output = c.output, .outfile = c.file});
	EXPECT_EQ(r.status, c.status);
	EXPECT_EQ(r.err, "");
	// With standard output closed the data file becomes descriptor 1.
	EXPECT_EQ(slurp(bin / "adagifer.DAT"), data);
}

INSTANTIATE_TEST_SUITE_P(Rows, Outputs, testing::ValuesIn(outputcases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
