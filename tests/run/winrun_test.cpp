// SPDX-License-Identifier: ISC
// The Windows programs, run as a console user runs them, from temporary
// trees: standard output to a file, the exit code, nothing else; and the
// console writer's UTF-8 rules and conversion.
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <regex>
#include <string>
#include <windows.h>

#include <gtest/gtest.h>

#include "clockrun.h"
#include "console.h"
#include "files.h"
#include "platform.h"
#include "system.h"

namespace {

namespace fs = std::filesystem;

// A path as the build gave it, in UTF-8, "/..." under Wine, as Windows
// names it (a narrow string would be read in the code page).
fs::path native(std::string path)
{
	if (path.starts_with("/"))
		path = "Z:" + path;
	return fs::path(std::u8string(path.begin(), path.end())).make_preferred();
}

// Every LF as CR LF: what a text stream makes of bytes on the way out.
std::string crlf(std::string_view text)
{
	std::string out;
	for (char c : text) {
		if (c == '\n')
			out += '\r';
		out += c;
	}
	return out;
}

// A collection with LF and CR LF line ends.
std::string collection()
{
	std::string file;
	for (int i = 0; i < 200; ++i) {
		file += "#entry " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 17) * 5, '=');
		file += i % 4 ? "\n" : "\r\nsecond line\n";
	}
	return file;
}

class WinRun : public testing::Test {
protected:
	fs::path root, bin;

	void SetUp() override
	{
		root = fs::current_path() /
		       ("winrun." + std::to_string(GetCurrentProcessId()) + "." +
		        testing::UnitTest::GetInstance()->current_test_info()->name());
		bin = root / "v1.5 tools" / "bin";
		fs::create_directories(bin);
		fs::copy_file(native(ADAGIFER), bin / "adagifer.exe");
	}

	void TearDown() override
	{
		std::error_code ignored;
		fs::remove_all(root, ignored);
	}

	// Runs program with standard output to a new file read back as out,
	// or to output, a handle the test has opened, where it is given; and
	// standard error likewise, as err, or to error.
	Result run(const fs::path &program, const std::wstring &args = L"",
	           const fs::path &cwd = {}, HANDLE output = INVALID_HANDLE_VALUE,
	           HANDLE error = INVALID_HANDLE_VALUE)
	{
		fs::path outfile = root / "out.txt", errfile = root / "err.txt";
		// The handle given, made inheritable, or else a new file's.
		auto inherited = [](HANDLE given, const fs::path &file) {
			SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
			if (given == INVALID_HANDLE_VALUE)
				return CreateFileW(file.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS,
				                   FILE_ATTRIBUTE_NORMAL, nullptr);
			SetHandleInformation(given, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
			return given;
		};
		HANDLE out = inherited(output, outfile), err = inherited(error, errfile);
		STARTUPINFOW si{};
		si.cb = sizeof si;
		si.dwFlags = STARTF_USESTDHANDLES;
		si.hStdInput = INVALID_HANDLE_VALUE;
		si.hStdOutput = out;
		si.hStdError = err;
		PROCESS_INFORMATION pi{};
		std::wstring line = L"\"" + program.wstring() + L"\"" + args;
		BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
		                              nullptr, cwd.empty() ? nullptr : cwd.c_str(), &si, &pi);
		EXPECT_TRUE(started) << program;
		Result r;
		if (started) {
			WaitForSingleObject(pi.hProcess, INFINITE);
			DWORD status = 0;
			GetExitCodeProcess(pi.hProcess, &status);
			r.status = static_cast<int>(status);
			CloseHandle(pi.hProcess);
			CloseHandle(pi.hThread);
		}
		if (error == INVALID_HANDLE_VALUE) {
			CloseHandle(err);
			r.err = slurp(errfile);
		}
		if (output != INVALID_HANDLE_VALUE)
			return r;
		CloseHandle(out);
		r.out = slurp(outfile);
		return r;
	}

	// Checks that a run prints expected(offset) for its second's offset in
	// a file of length bytes, every LF as CR LF.
	template <typename Expected>
	void expectentry(const fs::path &program, std::int64_t length, Expected expected,
	                 const fs::path &cwd = {})
	{
		expectsecond(
			program.string(), length, [&] { return run(program, L"", cwd); },
			[&](std::int64_t offset) { return crlf(expected(offset)); });
	}

	void expectentry(const fs::path &program, const std::string &file, const fs::path &cwd = {})
	{
		expectentry(
			program, static_cast<std::int64_t>(file.size()),
			[&](std::int64_t offset) { return ringentry(file, static_cast<std::size_t>(offset)); },
			cwd);
	}
};

TEST_F(WinRun, PrintsTheEntryOfItsSecondWithCrLf)
{
	std::string data = collection();
	spit(bin / "adagifer.DAT", data);
	expectentry(bin / "adagifer.exe", data);
	expectentry(bin / "adagifer.exe", data, root);
}

TEST_F(WinRun, FileNamesAreCaseInsensitive)
{
	std::string data = collection();
	spit(bin / "ADAGIFER.DAT", data);
	expectentry(bin / "adagifer.exe", data);
}

TEST_F(WinRun, CopiesUnderOtherNamesReadTheirOwnFiles)
{
	// Non-ASCII in the folder's and the program's names.
	fs::path folder = root / L"gr\u00fc\u00dfe \u65e5\u672c";
	fs::create_directories(folder);
	fs::copy_file(bin / "adagifer.exe", folder / L"spr\u00fcche.exe");
	std::string data = collection();
	spit(folder / L"spr\u00fcche.DAT", data);
	expectentry(folder / L"spr\u00fcche.exe", data);
}

TEST_F(WinRun, MessagesNameTheWindowsPath)
{
	fs::path program = bin / "adagifer.exe";
	std::string datafile = (bin / "adagifer.DAT").string();
	ASSERT_EQ(datafile.find('/'), std::string::npos) << datafile;

	Result r = run(program);
	EXPECT_EQ(r.out, "Can't open data file " + datafile);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, "");

	// Windows refuses to open a folder as a file.
	fs::create_directory(bin / "adagifer.DAT");
	r = run(program);
	EXPECT_EQ(r.out, "Can't open data file " + datafile);
	EXPECT_EQ(r.status, 1);
}

// Redirected, every entry and message is its bytes, every LF as CR LF,
// valid UTF-8 or not: only a console is given UTF-16.
TEST_F(WinRun, RedirectedOutputIsTheBytes)
{
	for (std::string entry : {"Caf\u00e9 \u201cna\u00efve\u201d \u2014 \u65e5\u672c\n",
	                          "caf\xe9 au lait, \x93" "cp1252\x94\r\n", "\xed\xa0\x80 \xc0\xaf\n"}) {
		spit(bin / "adagifer.DAT", std::string("#").append(entry).append("#").append(entry));
		Result r = run(bin / "adagifer.exe");
		EXPECT_EQ(r.out, crlf(entry));
		EXPECT_EQ(r.status, 0);
	}

	fs::path folder = root / L"gr\u00fc\u00dfe \u65e5\u672c";
	fs::create_directories(folder);
	fs::copy_file(bin / "adagifer.exe", folder / "adagifer.exe");
	Result r = run(folder / "adagifer.exe");
	EXPECT_EQ(r.out, "Can't open data file " + (folder / "adagifer.DAT").string());
	EXPECT_EQ(r.status, 1);
}

TEST_F(WinRun, DataFilesPastFourGiB)
{
	constexpr std::int64_t length = (std::int64_t{4} << 30) + 12345;
	fs::path datafile = bin / "adagifer.DAT";
	plantsparse(datafile, length, "\n");
	ASSERT_EQ(fs::file_size(datafile), static_cast<std::uintmax_t>(length));
	expectentry(bin / "adagifer.exe", length, [](std::int64_t offset) {
		return std::string("E").append(std::to_string(offset)).append("\n");
	});
}

// A run's handle lets others write and delete the file meanwhile, as an
// editor saving the collection does.
TEST_F(WinRun, TheDataFileStaysOpenToWriters)
{
	fs::path datafile = bin / "adagifer.DAT";
	spit(datafile, collection());
	int handle = openfile(datafile.string().c_str());
	ASSERT_GE(handle, 0);
	HANDLE writer = CreateFileW(datafile.c_str(), GENERIC_WRITE,
	                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
	                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
	EXPECT_NE(writer, INVALID_HANDLE_VALUE) << GetLastError();
	if (writer != INVALID_HANDLE_VALUE)
		CloseHandle(writer);
	EXPECT_TRUE(DeleteFileW(datafile.c_str())) << GetLastError();
	closefile(handle);
}

TEST_F(WinRun, TheCheckPassesTheShippedCollection)
{
	fs::path check = native(ADAGIFER_CHECK);
	fs::path collection = check.parent_path() / "adagifer.DAT";
	Result r = run(check, L" --quiet \"" + collection.wstring() + L"\"");
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.status, 0);
}

// A path as an argument of a command line, after a blank.
std::wstring quoted(const fs::path &path)
{
	return L" \"" + path.wstring() + L"\"";
}

// A path as the check names it, in UTF-8.
std::string utf8(const fs::path &path)
{
	std::u8string name = path.u8string();
	return {name.begin(), name.end()};
}

// adagifer-check's output is bytes, as on every other system: no LF
// becomes CR LF, so --fix gives back a collection's own line ends.
TEST_F(WinRun, TheCheckWritesBytesUnchanged)
{
	struct Case {
		std::string_view file, fixed;
	};
	static const Case cases[] = {
		{"#one\n#two", "#one\n#two\n"},
		{"#one\r\n#two", "#one\r\n#two\r\n"},
		{"#Caf\xc3\xa9\n#na\xc3\xafve\n", "#Caf\xc3\xa9\n#na\xc3\xafve\n"},
	};
	fs::path check = native(ADAGIFER_CHECK), file = root / "q.DAT";
	for (const Case &c : cases) {
		spit(file, c.file);
		Result r = run(check, L" --fix" + quoted(file));
		EXPECT_EQ(r.out, c.fixed);
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(r.err, "");
	}

	// The table's rows end in LF alone; an entry's own CR LF shows as blanks.
	spit(file, "#one\r\n#two");
	Result r = run(check, L" --table" + quoted(file));
	EXPECT_TRUE(std::regex_match(r.out, std::regex("hash\tbytes\tseeds\tcut\tshare\ttext\n"
	                                               "0\t5\t[0-9]+\t0\t0\\.[0-9]+\tone  \n"
	                                               "6\t3\t[0-9]+\t0\t0\\.[0-9]+\ttwo\n"
	                                               "\\(no #\\)\t0\t0\t0\t0\\.000000\t\n")))
	        << r.out;
	EXPECT_EQ(r.status, 1);
}

// A data file another program holds open without sharing cannot be
// opened. (Wine keeps no byte-range lock from a read, so a locked one
// cannot be tried here.)
TEST_F(WinRun, ADataFileHeldWithoutSharing)
{
	fs::path datafile = bin / "adagifer.DAT", check = native(ADAGIFER_CHECK);
	spit(datafile, collection());
	std::string path = datafile.string();
	HANDLE h = CreateFileW(datafile.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
	                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
	ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
	Result r = run(bin / "adagifer.exe");
	EXPECT_EQ(r.out, "Can't open data file " + path);
	EXPECT_EQ(r.status, 1);
	r = run(check, quoted(datafile));
	EXPECT_EQ(r.err, "adagifer-check: " + path +
	                         ": cannot-open: cannot be opened: Permission denied\n");
	EXPECT_EQ(r.status, 2);
	CloseHandle(h);
}

// Output to a pipe whose reader has gone: the program ends with 1, and
// the check says why, as it would of any other write.
TEST_F(WinRun, APipeWithNoReaderIsABrokenPipe)
{
	fs::path check = native(ADAGIFER_CHECK), file = root / "q.DAT";
	spit(file, "#one\n#two\n");
	spit(bin / "adagifer.DAT", "#one\n#two\n");
	auto closedpipe = [&](const fs::path &program, const std::wstring &args) {
		HANDLE reader = nullptr, writer = nullptr;
		EXPECT_TRUE(CreatePipe(&reader, &writer, nullptr, 0)) << GetLastError();
		CloseHandle(reader);
		Result r = run(program, args, {}, writer);
		CloseHandle(writer);
		return r;
	};
	Result r = closedpipe(bin / "adagifer.exe", L"");
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, "");
	r = closedpipe(check, L" --fix" + quoted(file));
	EXPECT_EQ(r.err,
	          "adagifer-check: standard output: output-failed: cannot be written: Broken pipe\n");
	EXPECT_EQ(r.status, 2);
}

TEST_F(WinRun, TheCheckOpensNamesOutsideAscii)
{
	fs::path check = native(ADAGIFER_CHECK);
	fs::path file = root / L"donn\u00e9es \u65e5\u672c.DAT";
	spit(file, "#one\n#two\n");
	Result r = run(check, quoted(file));
	EXPECT_TRUE(r.out.starts_with(utf8(file) + ": 10 bytes, 2 entries of 4 to 4 bytes\n")) << r.out;
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, "");

	r = run(check, L" --table" + quoted(file) + quoted(file));
	EXPECT_TRUE(r.out.starts_with("file\thash\tbytes\tseeds\tcut\tshare\ttext\n" + utf8(file) +
	                              "\t0\t4\t"))
	        << r.out;
	EXPECT_EQ(r.status, 0);

	r = run(check, L" --fix" + quoted(file));
	EXPECT_EQ(r.out, "#one\n#two\n");
	EXPECT_EQ(r.status, 0);

	fs::path missing = root / L"\u00e9t\u00e9.DAT";
	r = run(check, quoted(missing));
	EXPECT_EQ(r.err, "adagifer-check: " + utf8(missing) +
	                         ": cannot-open: cannot be opened: No such file or directory\n");
	EXPECT_EQ(r.status, 2);
}

// Why a file cannot be opened: the system's error in the C library's
// words.
TEST_F(WinRun, TheCheckSaysWhyAFileCannotBeOpened)
{
	struct Case {
		fs::path path;
		std::string why;
	};
	const Case cases[] = {
		{root / "missing.DAT", "No such file or directory"},
		{root / "no" / "such" / "folder.DAT", "No such file or directory"},
		// A name no file can have is no file either.
		{root / "what?.DAT", "No such file or directory"},
		// Nor is the empty name, which is shown as "".
		{"", "No such file or directory"},
	};
	fs::path check = native(ADAGIFER_CHECK);
	for (const Case &c : cases) {
		Result r = run(check, quoted(c.path));
		std::string shown = c.path.empty() ? "\"\"" : utf8(c.path);
		EXPECT_EQ(r.err, "adagifer-check: " + shown + ": cannot-open: cannot be opened: " + c.why + "\n");
		EXPECT_EQ(r.status, 2);
	}
}

// A folder is no file to check or fix, though the system only denies
// access to it.
TEST_F(WinRun, TheCheckCallsAFolderNotAFile)
{
	fs::path check = native(ADAGIFER_CHECK), folder = root / L"folder.DAT";
	fs::create_directory(folder);
	for (const wchar_t *option : {L"", L" --fix"}) {
		Result r = run(check, std::wstring(option) + quoted(folder));
		EXPECT_EQ(r.err, "adagifer-check: " + utf8(folder) + ": not-a-file: not a regular file\n");
		EXPECT_EQ(r.status, 2);
		EXPECT_EQ(r.out, "");
	}
}

// --fix writes nothing over its input, whatever name or link standard
// output reaches it by.
TEST_F(WinRun, TheCheckFixesNoFileOntoItself)
{
	fs::path check = native(ADAGIFER_CHECK), file = root / "q.DAT";
	fs::path link = root / L"gr\u00fc\u00dfe.DAT", other = root / "other.DAT";
	fs::path symlink = root / "symlink.DAT";
	const std::string data = "#one\n#two";
	spit(file, data);
	spit(other, data);
	ASSERT_TRUE(CreateHardLinkW(link.c_str(), file.c_str(), nullptr)) << GetLastError();
	std::vector<fs::path> names{file, root / "Q.dat", link};
	// A symbolic link needs a right that not every account holds, and
	// Wine makes one that does not open.
	if (CreateSymbolicLinkW(symlink.c_str(), file.c_str(), 0) && fs::exists(symlink) &&
	    slurp(symlink) == data)
		names.push_back(symlink);
	// Opened for writing as ">>" opens it (without being emptied) or as
	// ">" does, as standard output or as standard error.
	struct Redirection {
		const char *shell;
		bool error;
		DWORD disposition;
	} redirections[] = {{">>", false, OPEN_EXISTING},
	                    {">", false, TRUNCATE_EXISTING},
	                    {"2>>", true, OPEN_EXISTING}};
	auto into = [&](const std::wstring &mode, const fs::path &output, const Redirection &to) {
		HANDLE h = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
		                       nullptr, to.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
		EXPECT_NE(h, INVALID_HANDLE_VALUE) << output;
		Result r = to.error ? run(check, mode + quoted(file), {}, INVALID_HANDLE_VALUE, h)
		                    : run(check, mode + quoted(file), {}, h);
		CloseHandle(h);
		return r;
	};
	for (const wchar_t *mode : {L"", L" --table", L" --quiet", L" --fix"})
		for (const Redirection &to : redirections)
			for (const fs::path &output : names) {
				spit(file, data);
				Result r = into(mode, output, to);
				std::string what = utf8(mode) + " " + to.shell + " " + utf8(output);
				if (!to.error) {
					EXPECT_EQ(r.err, "adagifer-check: " + utf8(file) +
					                         ": input-is-output: input file is output file\n")
					        << what;
				}
				EXPECT_EQ(r.status, 2) << what;
				EXPECT_EQ(slurp(file), to.disposition == TRUNCATE_EXISTING ? "" : data) << what;
			}
	spit(file, data);
	Result r = into(L" --fix", other, redirections[0]);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(slurp(other), "#one\n#two\n");
	EXPECT_EQ(slurp(file), data);
}

// The identity of files as the check asks it of the system, both ways:
// by FileIdInfo, and by GetFileInformationByHandle's index, as systems
// and file systems that give no FileIdInfo are asked, which Wine never
// is. A file is itself by two handles and through a hard link; another
// file, a pipe and a name of no file are apart from it.
TEST_F(WinRun, TheCheckKnowsAFileByItsIdOrItsIndex)
{
	fs::path file = root / "q.DAT", other = root / "other.DAT", link = root / "link.DAT";
	spit(file, "#one\n#two\n");
	spit(other, "#one\n#two\n");
	ASSERT_TRUE(CreateHardLinkW(link.c_str(), file.c_str(), nullptr)) << GetLastError();
	auto opened = [](const fs::path &path) { return _wopen(path.c_str(), _O_RDONLY | _O_BINARY); };
	int one = opened(file), again = opened(file), linked = opened(link), apartfd = opened(other);
	int pipefd[2];
	ASSERT_EQ(_pipe(pipefd, 4096, _O_BINARY), 0);
	struct {
		int handle, stream;
		Match match;
	} handles[] = {
		{one, again, Match::same}, {one, linked, Match::same}, {linked, one, Match::same},
		{one, apartfd, Match::apart}, {apartfd, one, Match::apart}, {one, pipefd[1], Match::apart},
	};
	struct {
		fs::path path;
		int stream;
		Match match;
	} paths[] = {
		{file, one, Match::same}, {link, one, Match::same}, {other, one, Match::apart}, {file, apartfd, Match::apart},
		{root / "missing.DAT", one, Match::apart},
	};
	for (bool byid : {true, false}) {
		asksfileid = byid;
		for (const auto &h : handles)
			EXPECT_EQ(handlematch(h.handle, h.stream), h.match)
			        << (byid ? "by id: " : "by index: ") << h.handle << " " << h.stream;
		for (const auto &p : paths)
			EXPECT_EQ(pathmatch(utf8(p.path).c_str(), p.stream), p.match)
			        << (byid ? "by id: " : "by index: ") << utf8(p.path);
	}
	asksfileid = true;
	for (int fd : {one, again, linked, apartfd, pipefd[0], pipefd[1]})
		_close(fd);
}

// A variable of the test's own environment, which the programs it starts inherit.
std::wstring variable(const wchar_t *name)
{
	std::wstring value(32767, L'\0');
	value.resize(GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size())));
	return value;
}

// --fix's scratch file lies in the folder TMP names, which a user may
// write in, and is gone when the run ends, whether it wrote its output
// or not.
TEST_F(WinRun, TheCheckKeepsItsScratchFileInTmp)
{
	fs::path check = native(ADAGIFER_CHECK), file = root / "q.DAT", tmp = root / L"t\u00e9mp";
	spit(file, "#one\n#two");
	fs::create_directory(tmp);
	const std::wstring kept[] = {variable(L"TMP"), variable(L"TEMP")};
	auto settmp = [](const std::wstring &tmpvalue, const std::wstring &tempvalue) {
		SetEnvironmentVariableW(L"TMP", tmpvalue.c_str());
		SetEnvironmentVariableW(L"TEMP", tempvalue.c_str());
	};
	settmp(tmp.wstring(), tmp.wstring());

	Result r = run(check, L" --fix" + quoted(file));
	EXPECT_EQ(r.out, "#one\n#two\n");
	EXPECT_EQ(r.status, 0);
	EXPECT_TRUE(fs::is_empty(tmp));

	// Standard output refuses the text once the scratch file holds it.
	HANDLE readonly = CreateFileW((root / "out.txt").c_str(), GENERIC_READ, 0, nullptr,
	                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
	r = run(check, L" --fix" + quoted(file), {}, readonly);
	CloseHandle(readonly);
	EXPECT_NE(r.err.find(": output-failed: "), std::string::npos) << r.err;
	EXPECT_EQ(r.status, 2);
	EXPECT_TRUE(fs::is_empty(tmp));

	settmp((root / "missing").wstring(), (root / "missing").wstring());
	r = run(check, L" --fix" + quoted(file));
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, "adagifer-check: " + utf8(root / "missing") +
	                         ": scratch-failed: a scratch file cannot be made or written in this "
	                         "folder: No such file or directory\n");
	EXPECT_EQ(r.status, 2);
	settmp(kept[0], kept[1]);
}

TEST(Console, ValidUtf8IsStrict)
{
	struct Case {
		std::string_view text;
		bool valid;
	};
	static const Case cases[] = {
		{"", true},
		{"plain ASCII\r\n\x7f", true},
		{"\xc2\x80 \xdf\xbf", true},                   // U+0080, U+07FF
		{"\xe0\xa0\x80 \xef\xbf\xbf", true},          // U+0800, U+FFFF
		{"\xed\x9f\xbf \xee\x80\x80", true},          // either side of the surrogates
		{"\xf0\x90\x80\x80 \xf4\x8f\xbf\xbf", true}, // U+10000, U+10FFFF
		{"\xc0\xaf", false},                           // overlong "/"
		{"\xc1\xbf", false},                           // overlong U+007F
		{"\xe0\x9f\xbf", false},                       // overlong U+07FF
		{"\xf0\x8f\xbf\xbf", false},                   // overlong U+FFFF
		{"\xed\xa0\x80", false},                       // U+D800
		{"\xed\xbf\xbf", false},                       // U+DFFF
		{"\xf4\x90\x80\x80", false},                   // U+110000
		{"\xf5\x80\x80\x80", false},
		{"\xff", false},
		{"\x80", false},                                // a continuation byte alone
		{"caf\xe9", false},                             // Latin-1
		{"\xe6\x97", false},                            // cut short at the end
		{"\xe6\x97x", false},                           // cut short before ASCII
		{"\xf0\x9f\x98", false},
		{"\xc3\xa9\xa9", false},                        // one continuation too many
	};
	for (const Case &c : cases)
		EXPECT_EQ(validutf8(c.text), c.valid) << testing::PrintToString(std::string(c.text));
}

TEST(Console, CutTailIsTheCharacterCutShort)
{
	struct Case {
		std::string_view text;
		std::size_t tail;
	};
	static const Case cases[] = {
		{"", 0},
		{"plain", 0},
		{"caf\xc3\xa9", 0},
		{"caf\xc3", 1},
		{"\xc3", 1},
		{"\xe2\x82\xac", 0},      // U+20AC whole
		{"a\xe2\x82", 2},
		{"a\xe2", 1},
		{"\xf0\x9f\x98\x80", 0}, // U+1F600 whole
		{"\xf0\x9f\x98", 3},
		{"\xf0\x9f", 2},
		{"\xf0", 1},
		{"\x9f\x98\x80", 0},      // continuation bytes with no lead: no cut
		{"\x80\x80\x80\x80", 0},
		{"caf\xe9", 1},             // Latin-1 alike: its byte goes out as a byte
		{"\xc3\xa9\xa9", 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(cuttail(c.text), c.tail) << testing::PrintToString(std::string(c.text));
}

// Converts all of text in pieces of at most size units.
std::wstring widened(std::string_view text, std::size_t size)
{
	std::wstring out;
	std::wstring piece(size, L'?');
	while (!text.empty()) {
		std::size_t n = widen(text, piece);
		EXPECT_GT(n, 0U);
		if (n == 0)
			break;
		out.append(piece, 0, n);
	}
	return out;
}

TEST(Console, WidenGivesUtf16WithCrLf)
{
	struct Case {
		std::string_view text;
		std::wstring_view wide;
	};
	static const Case cases[] = {
		{"", L""},
		{"a\nb\r\n", L"a\r\nb\r\r\n"},
		{"Caf\xc3\xa9 \xe2\x80\x94 \xe6\x97\xa5", L"Caf\u00e9 \u2014 \u65e5"},
		{"\xc2\x80\xdf\xbf\xef\xbf\xbf", L"\u0080\u07ff\uffff"},
		{"\xf0\x90\x80\x80\xf4\x8f\xbf\xbf\xf0\x9f\x98\x80", L"\xd800\xdc00\xdbff\xdfff\xd83d\xde00"},
	};
	static const std::size_t sizes[] = {2, 3, 4, 512};
	for (const Case &c : cases)
		for (std::size_t size : sizes)
			EXPECT_EQ(widened(c.text, size), c.wide) << size;
}

TEST(Console, WidenSplitsNoPairAndNoLineEnd)
{
	// Pieces of three units: a pair or a CR LF that would not fit whole in
	// what is left of a piece waits for the next.
	std::wstring piece(3, L'?');
	std::string_view text = "ab\xf0\x90\x80\x80\n\n";
	EXPECT_EQ(widen(text, piece), 2U);
	EXPECT_EQ(text.size(), 6U);
	EXPECT_EQ(widen(text, piece), 2U);
	EXPECT_EQ(piece.substr(0, 2), L"\xd800\xdc00");
	EXPECT_EQ(text.size(), 2U);
	EXPECT_EQ(widen(text, piece), 2U);
	EXPECT_EQ(piece.substr(0, 2), L"\r\n");
	EXPECT_EQ(widen(text, piece), 2U);
	EXPECT_TRUE(text.empty());
}

// A file is no console; the test's own output, given a file by ctest, is
// none either.
TEST(Console, FilesAreNoConsole)
{
	EXPECT_FALSE(isconsole(-1));
	EXPECT_FALSE(isconsole(99));
	fs::path file = fs::current_path() / ("console." + std::to_string(GetCurrentProcessId()));
	FILE *f = _wfopen(file.c_str(), L"wb");
	ASSERT_NE(f, nullptr);
	EXPECT_FALSE(isconsole(_fileno(f)));
	fclose(f);
	fs::remove(file);
}

} // namespace
