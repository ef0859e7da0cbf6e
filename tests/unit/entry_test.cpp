// SPDX-License-Identifier: ISC
#include "entry.h"

#include <array>
#include <filesystem>
#include <random>
#ifdef _WIN32
#include <process.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "platform.h"
#include "files.h"
#include "oracle.h"

namespace {

// A regular file holding bytes, open for reading as a run opens it, and
// gone once closed.
struct File {
	std::filesystem::path path;
	int fd;
	~File()
	{
		closefile(fd);
		std::filesystem::remove(path);
	}
};

// This process's id, which no program running beside it has.
int processid()
{
#ifdef _WIN32
	return _getpid();
#else
	return getpid();
#endif
}

// A File holding bytes, written to the temporary folder and opened.
File diskfile(std::string_view bytes)
{
	static int count;
	// Named for the process and the test: the same test of another
	// build's suite may run beside it.
	auto path = std::filesystem::temp_directory_path() /
	            (std::string("entry_test.") + std::to_string(processid()) + "." +
	             testing::UnitTest::GetInstance()->current_test_info()->name() + "." +
	             std::to_string(++count) + ".DAT");
	spit(path, bytes);
	int fd = openfile(path.string().c_str());
	EXPECT_GE(fd, 0);
	return {path, fd};
}

// What a run prints when it draws offset on the open file.
std::string pick(int fd, std::int64_t offset)
{
	window buffer{};
	EXPECT_GE(fillwindow({readhandle, &fd}, offset, buffer), 0);
	return std::string(cutentry(buffer).outstring);
}

std::string pick(std::string_view file, std::int64_t offset)
{
	File f = diskfile(file);
	return pick(f.fd, offset);
}

// The data file's path as a run derives it, with the given separators.
std::string pathfor(std::string_view program, std::string_view separators)
{
	char into[600];
	return std::string(datapath(datastem(program, separators), into));
}

TEST(DataPath, ReplacesTheFileNamesExtension)
{
	const std::string deep(300, 'd');
	struct {
		std::string program, dos, posix;
	} cases[] = {
		{"C:\\UTIL\\ADAGIFER.EXE", "C:\\UTIL\\ADAGIFER.DAT", "C:\\UTIL\\ADAGIFER.DAT"},
		// On POSIX a "\\" is part of the name: the last "." is in "V1.5".
		{"C:\\V1.5\\TOOL", "C:\\V1.5\\TOOL.DAT", "C:\\V1.DAT"},
		{"C:\\V1.5\\TOOL.EXE", "C:\\V1.5\\TOOL.DAT", "C:\\V1.5\\TOOL.DAT"},
		{"a/b.c\\d", "a/b.c\\d.DAT", "a/b.DAT"},
		{"./adagifer", "./adagifer.DAT", "./adagifer.DAT"},
		{"/opt/a.b/tool.old.exe", "/opt/a.b/tool.old.DAT", "/opt/a.b/tool.old.DAT"},
		{"/opt/a.b/tool", "/opt/a.b/tool.DAT", "/opt/a.b/tool.DAT"},
		{"adagifer", "adagifer.DAT", "adagifer.DAT"},
		{"proverbs.", "proverbs.DAT", "proverbs.DAT"},
		// Dots that start the name start no extension.
		{".hidden", ".hidden.DAT", ".hidden.DAT"},
		{"/home/u.v/.hidden", "/home/u.v/.hidden.DAT", "/home/u.v/.hidden.DAT"},
		{"bin/.hidden.old", "bin/.hidden.DAT", "bin/.hidden.DAT"},
		{"a.b/..x", "a.b/..x.DAT", "a.b/..x.DAT"},
		{"a.b/x..y", "a.b/x..DAT", "a.b/x..DAT"},
		// A program named ".DAT" does not read itself; a folder's leading
		// dot is no name's.
		{".DAT", ".DAT.DAT", ".DAT.DAT"},
		{"/.x/adagifer", "/.x/adagifer.DAT", "/.x/adagifer.DAT"},
		{"C:\\V1.5\\.rc", "C:\\V1.5\\.rc.DAT", "C:\\V1.5\\.DAT"},
		{"", ".DAT", ".DAT"},
		{"/" + deep + "/x.y/adagifer", "/" + deep + "/x.y/adagifer.DAT",
		 "/" + deep + "/x.y/adagifer.DAT"},
	};
	for (auto &c : cases) {
		EXPECT_EQ(pathfor(c.program, "\\/"), c.dos) << c.program;
		EXPECT_EQ(pathfor(c.program, "/"), c.posix) << c.program;
	}
}

TEST(DataPath, APathThatDoesNotFitIsNotCut)
{
	char into[10] = "untouched";
	EXPECT_EQ(datapath("abcd", std::span(into, 9)), "abcd.DAT");
	EXPECT_EQ(std::string_view(into, 9), std::string_view("abcd.DAT\0", 9));
	EXPECT_EQ(datapath("abcde", std::span(into, 9)), "");
	EXPECT_EQ(datapath("", std::span(into, 4)), "");
	EXPECT_EQ(std::string_view(into, 9), std::string_view("abcd.DAT\0", 9));
}

TEST(Entry, FiveByteFilesAtEveryOffset)
{
	struct {
		std::string_view file;
		std::array<std::string_view, 5> printed;
	} cases[] = {
		{"#A#B#", {"A", "B", "B", "", ""}},
		{"X#A#B", {"A", "A", "BX", "BX", "A"}},
	};
	for (auto c : cases)
		for (std::size_t o = 0; o < 5; ++o)
			EXPECT_EQ(pick(c.file, static_cast<std::int64_t>(o)), c.printed[o])
				<< c.file << " at " << o;
}

// Files shorter than the window, with at least two "#" and no zero byte,
// print the ring's entry at every offset.
TEST(Entry, SmallFilesFollowTheRing)
{
	std::mt19937 random(7);
	const std::size_t lengths[] = {2, 3, 7, 64, 1000, 2047, 2048, 2049,
	                               3000, 4094, 4095};
	for (std::size_t length : lengths)
		for (int hashes : {2, 3, 40}) {
			if (static_cast<std::size_t>(hashes) > length)
				continue;
			std::string file(length, 'a');
			for (char &c : file)
				c = "ab\r\n %"[random() % 6];
			for (int h = 0; h < hashes;) {
				char &c = file[random() % length];
				if (c != '#') {
					c = '#';
					++h;
				}
			}
			File f = diskfile(file);
			for (std::size_t o = 0; o < length; ++o)
				ASSERT_EQ(pick(f.fd, static_cast<std::int64_t>(o)),
				          ringentry(file, o))
					<< length << " bytes, " << hashes << " #, at " << o;
		}
}

// Two neighbours of 4095 bytes together fit the window; of 4096, the
// second loses its last byte when the window starts right after the "#"
// in front of the first.
TEST(Entry, NeighboursAtTheWindowsSize)
{
	for (std::size_t together : {4095u, 4096u}) {
		std::string second(together - 2000, 'b');
		second.back() = 'z';
		std::string file = std::string("#").append(2000, 'a').append("#").append(second);
		file.append("#").append(5000, 'c').append("#tail");
		std::string printed = pick(file, 1);
		if (together == 4095)
			EXPECT_EQ(printed, second);
		else
			EXPECT_EQ(printed, second.substr(0, second.size() - 1));
	}
}

TEST(Entry, WindowNearTheEndOfALargeFileWraps)
{
	std::string file = "head#one#" + std::string(10000, 'm') + "#tail";
	std::int64_t last = static_cast<std::int64_t>(file.rfind('#'));
	EXPECT_EQ(pick(file, last), "tailhead");
	EXPECT_EQ(pick(file, last + 1), "one");
	EXPECT_EQ(pick(file, last - 100), "tailhead");
	EXPECT_EQ(pick(file, static_cast<std::int64_t>(file.size()) - 1), "one");
}

TEST(Entry, ZeroBytesEndTheWindowsText)
{
	using namespace std::string_literals;
	std::string file = "#AB#C\0D#E#"s;
	struct {
		std::int64_t offset;
		std::string_view printed;
	} cases[] = {
		{0, "AB"}, {1, "C"}, {3, "C"}, {4, ""}, {5, ""}, {6, "E"}, {8, ""},
	};
	for (auto c : cases)
		EXPECT_EQ(pick(file, c.offset), c.printed) << "at " << c.offset;
}

// "\xa3" of "£" and "\x80" of "À" are "#" and zero in their low seven
// bits: both are text of the entry, at every offset.
TEST(Entry, BytesAboveSevenBitsAreText)
{
	const std::string file = "#price \xc2\xa3" "5\n#\xc3\x80 la carte\n#\xc2\xa3\xc3\x80\n";
	File f = diskfile(file);
	for (std::size_t o = 0; o < file.size(); ++o)
		EXPECT_EQ(pick(f.fd, static_cast<std::int64_t>(o)), ringentry(file, o)) << "at " << o;
	EXPECT_EQ(pick(f.fd, 0), "price \xc2\xa3" "5\n");
	EXPECT_EQ(pick(f.fd, 1), "\xc3\x80 la carte\n");
}

TEST(Entry, FewerThanTwoHashes)
{
	// One "#": up to it, the window runs on into the file's second copy and
	// stops at the same "#"; past it, only the bytes after it remain.
	const std::string_view printed[] = {"cdab", "cdab", "cdab", "cd", "cd"};
	for (std::int64_t o = 0; o < 5; ++o) {
		EXPECT_EQ(pick("ab#cd", o), printed[o]) << "at " << o;
		EXPECT_EQ(pick("hello", o), "") << "at " << o;
	}
}

// The cut says where the entry's "#" lies in the window, and reads only
// the text that the last fill left: what a window held before is never
// taken for part of the file.
TEST(Entry, CutNamesItsHashAndIgnoresStaleBytes)
{
	struct {
		std::string_view file;
		std::int64_t offset;
		std::string_view printed;
		int hash;
	} cases[] = {
		{"#A#B#", 0, "A", 0},
		{"#A#B#", 1, "B", 1},
		{"X#A#B", 2, "BX", 1},
		{"ab#cd", 3, "cd", 4},
		{"hello", 2, "", -1},
		{"", 0, "", -1},
	};
	for (auto c : cases) {
		File f = diskfile(c.file);
		window buffer;
		buffer.fill('#');
		ASSERT_GE(fillwindow({readhandle, &f.fd}, c.offset, buffer), 0);
		cut entry = cutentry(buffer);
		EXPECT_EQ(entry.outstring, c.printed) << c.file << " at " << c.offset;
		EXPECT_EQ(entry.hash, c.hash) << c.file << " at " << c.offset;
		if (entry.hash >= 0) {
			EXPECT_EQ(entry.outstring.data(), buffer.data() + entry.hash + 1);
		}
	}
}

TEST(Entry, EmptyFileGivesAnEmptyWindow)
{
	EXPECT_EQ(pick("", 0), "");
}

TEST(Entry, FailedFirstReadIsReported)
{
	window buffer{};
	int none = -1;
	EXPECT_EQ(fillwindow({readhandle, &none}, 0, buffer), -1);
#ifndef _WIN32
	int folder = open("/", O_RDONLY | O_DIRECTORY);
	EXPECT_EQ(fillwindow({readhandle, &folder}, 0, buffer), -1);
	close(folder);
#endif
}

// Offsets and lengths past 4 GiB, in a sparse file of 5 GiB: a file
// position or length cut to 32 bits would read zero bytes, or wrap early.
TEST(Entry, OffsetsPastFourGiB)
{
	constexpr std::int64_t length = (std::int64_t{5} << 30) + 100;
	constexpr std::int64_t high = (std::int64_t{4} << 30) + 1000;
	File f = diskfile("head#one#");
	closefile(f.fd);
	std::filesystem::resize_file(f.path, static_cast<std::uintmax_t>(length));
	{
		std::ofstream file(f.path, std::ios::binary | std::ios::in | std::ios::out);
		file.seekp(high).write("#high#", 6);
		file.seekp(length - 5).write("#tail", 5);
	}
	f.fd = openfile(f.path.string().c_str());
	ASSERT_GE(f.fd, 0);
	EXPECT_EQ(filesize(f.fd), length);
	EXPECT_EQ(pick(f.fd, high), "high");
	EXPECT_EQ(pick(f.fd, high + 1), "");
	EXPECT_EQ(pick(f.fd, length - 5), "tailhead");
	EXPECT_EQ(pick(f.fd, length - 1), "one");
}

} // namespace
