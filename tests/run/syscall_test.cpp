// SPDX-License-Identifier: ISC
// What the built program asks of the kernel, traced with strace: one
// read-only open, at most one window read, one write, and no more calls
// for a file of 4 GiB than for one of 1 KB; call by call, exactly the
// calls listed for its C library.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <regex>
#include <set>
#include <string_view>

#include "launch.h"

namespace {

// The calls of a run whose window does not wrap: the C library's own
// before main, where the program is static, then the run's. A window that
// wraps makes a second pread64.
struct Calls {
	std::string_view libc;
	std::vector<std::string> startup;
	std::vector<std::string> run;
};

const Calls librarycalls[] = {
	{"musl", {"execve", "arch_prctl", "set_tid_address"},
	 {"open", "time", "fstat", "pread64", "write", "exit_group"}},
	// The brk calls set up the thread block and the start-up's own heap,
	// readlink finds the program for the static start-up, getrandom seeds
	// the heap's and the stack's guards; the run itself allocates nothing.
	{"glibc",
	 {"execve", "brk", "brk", "arch_prctl", "set_tid_address", "set_robust_list", "rseq",
	  "prlimit64", "readlink", "getrandom", "brk", "brk", "brk", "mprotect"},
	 {"openat", "time", "newfstatat", "pread64", "write", "exit_group"}},
};

struct Trace {
	int calls = 0;
	std::vector<std::string> names; // of every call, in order
	int dataopens = 0;
	int datareads = 0;
	long databytes = 0; // read, over all reads of the data file
	int outwrites = 0;
	std::vector<std::string> faults;
};

// Reads the log of strace -f -qq: "PID name(arguments) = result" a line.
Trace audit(const std::string &log, const std::string &datafile)
{
	static const std::regex call(R"(^(?:\d+ +)?(\w+)\((.*)\) += (-?\d+|\?))");
	static const std::set<std::string> altering = {
		"creat", "unlink", "unlinkat", "rename", "renameat", "renameat2", "mkdir",
		"mkdirat", "link", "linkat", "symlink", "symlinkat", "truncate", "ftruncate",
		"chmod", "fchmod", "fchmodat", "mknod", "mknodat", "fallocate"};
	static const std::set<std::string> reads = {"read", "pread64", "readv", "preadv", "preadv2"};
	static const std::set<std::string> writes = {"write", "pwrite64", "writev", "pwritev",
	                                              "pwritev2", "sendfile", "splice"};
	Trace t;
	std::string datafd = "-";
	std::istringstream in(log);
	for (std::string line; std::getline(in, line);) {
		std::smatch m;
		if (!std::regex_search(line, m, call))
			continue;
		++t.calls;
		std::string name = m[1], args = m[2], result = m[3];
		t.names.push_back(name);
		std::string fd = args.substr(0, args.find(','));
		if (altering.contains(name))
			t.faults.push_back(line);
		if (name == "open" || name == "openat" || name == "openat2") {
			if (args.find("O_WRONLY") != std::string::npos ||
			    args.find("O_RDWR") != std::string::npos ||
			    args.find("O_CREAT") != std::string::npos ||
			    args.find("O_TRUNC") != std::string::npos)
				t.faults.push_back(line);
			if (args.find('"' + datafile + '"') != std::string::npos) {
				++t.dataopens;
				datafd = result;
			}
		}
		if (reads.contains(name) && fd == datafd) {
			++t.datareads;
			t.databytes += std::stol(result);
		}
		if (writes.contains(name)) {
			if (fd == "1")
				++t.outwrites;
			else
				t.faults.push_back(line);
		}
	}
	return t;
}

class Syscalls : public Run {
protected:
	Trace traced(const std::string &name)
	{
		std::string program = (bin / "adagifer").string();
		fs::path log = capture / (name + ".strace");
		Result r = run({.program = STRACE,
		                .args = {"-f", "-qq", "-e", "signal=none", "-o", log.string(), program}});
		EXPECT_EQ(r.status, 0) << name;
		EXPECT_NE(r.out, "") << name;
		Trace t = audit(slurp(log), program + ".DAT");
		EXPECT_EQ(t.dataopens, 1) << name;
		EXPECT_LE(t.datareads, 2) << name;
		EXPECT_LE(t.databytes, 4096) << name;
		EXPECT_EQ(t.outwrites, 1) << name;
		EXPECT_EQ(t.faults, std::vector<std::string>{}) << name;
		return t;
	}
};

TEST_F(Syscalls, FixedWhateverTheFileSize)
{
	std::string small = collection("small").substr(0, 1024);
	spit(bin / "adagifer.DAT", small);
	Trace kib = traced("1 KiB");
	// A file shorter than the window always wraps: a second read at 0.
	EXPECT_EQ(kib.datareads, 2);

	plantsparse(bin / "adagifer.DAT", (std::int64_t{4} << 30) + 12345);
	Trace gib = traced("4 GiB");
	EXPECT_EQ(gib.datareads, 1);
	EXPECT_EQ(gib.calls, kib.calls - 1);
}

TEST_F(Syscalls, ExactlyTheCallsOfItsCLibrary)
{
	const auto *calls = std::find_if(std::begin(librarycalls), std::end(librarycalls),
	                                 [](const Calls &c) { return c.libc == ADAGIFER_LIBC; });
	ASSERT_NE(calls, std::end(librarycalls)) << "no calls listed for " << ADAGIFER_LIBC;
	// A dynamic program's loader makes calls of its own first: there only
	// the run's calls, the last ones, are fixed.
	std::vector<std::string> whole = ADAGIFER_STATIC ? calls->startup : std::vector<std::string>{};
	whole.insert(whole.end(), calls->run.begin(), calls->run.end());
	std::vector<std::string> wrapped = whole;
	wrapped.insert(std::find(wrapped.begin(), wrapped.end(), "pread64"), "pread64");

	// The calls the list fixes: all the run made, or its last ones.
	auto fixed = [](std::vector<std::string> names, const std::vector<std::string> &listed) {
		if (!ADAGIFER_STATIC && names.size() > listed.size())
			names.erase(names.begin(), names.end() - static_cast<std::ptrdiff_t>(listed.size()));
		return names;
	};
	spit(bin / "adagifer.DAT", collection("small").substr(0, 1024));
	EXPECT_EQ(fixed(traced("1 KiB").names, wrapped), wrapped);
	plantsparse(bin / "adagifer.DAT", (std::int64_t{4} << 30) + 12345);
	EXPECT_EQ(fixed(traced("4 GiB").names, whole), whole);
}

// Every second of 1969's last 4095 seeds the run with its own low 16
// bits: the kernel's time, made up here, is both what the call returns
// and what it stores, and none of it is a failure.
TEST_F(Syscalls, TheLastSecondsOf1969SeedAsTheyStand)
{
	std::string data = collection("clock");
	spit(bin / "adagifer.DAT", data);
	auto printed = [&](long seconds) {
		return ringentry(data, static_cast<std::size_t>(drawnoffset(
		                               static_cast<std::uint16_t>(seconds),
		                               static_cast<std::int64_t>(data.size()))));
	};
	for (long seconds : {-4095L, -2L, -1L, 1766577600L}) {
		std::vector<std::string> words = clockset(seconds);
		words.push_back((bin / "adagifer").string());
		Result r = run({.program = words.front(), .args = {words.begin() + 1, words.end()}});
		EXPECT_EQ(r.out, printed(seconds)) << seconds;
		EXPECT_EQ(r.status, 0) << seconds;
	}
	// Read as a failure, these seconds would all print the entry of -1's.
	EXPECT_NE(printed(-4095), printed(-1));
	EXPECT_NE(printed(-2), printed(-1));
}

// A time call the kernel refuses (a filter's, or a 32-bit kernel's built
// without it) stores nothing: the run still seeds with the second's low
// bits, read another way, where it would take seed 0 at every run. That
// way is the C library's, through the vDSO, which no tracer sets: the run
// reads the machine's clock.
TEST_F(Syscalls, ARefusedTimeCallSeedsWithTheSecond)
{
	std::string data = collection("refused");
	spit(bin / "adagifer.DAT", data);
	for (const char *error : {"ENOSYS", "EPERM"})
		expectsecond(
			error, static_cast<std::int64_t>(data.size()),
			[&] {
				return run({.program = STRACE,
				            .args = {"-qq", "-o", "/dev/null", "-e", "trace=time", "-e",
				                     std::string("inject=time:error=") + error,
				                     (bin / "adagifer").string()}});
			},
			[&](std::int64_t offset) { return ringentry(data, static_cast<std::size_t>(offset)); });
}

// adagifer-check --fix makes its scratch file without a name, where the
// file system makes one so: no run, however it ends, leaves a file behind.
TEST_F(Syscalls, TheScratchFileHasNoName)
{
	fs::path tmp = capture / "tmp", log = capture / "fix.strace";
	fs::create_directory(tmp);
	spit(bin / "q.DAT", "#A\n#B\n");
	Result r = run({.program = STRACE,
	                .args = {"-f", "-qq", "-e", "signal=none", "-e", "trace=%file", "-o",
	                         log.string(), ADAGIFER_CHECK, "--fix", (bin / "q.DAT").string()},
	                .env = {"TMPDIR=" + tmp.string()}});
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.out, "#A\n#B\n");
	std::string calls = slurp(log), opened;
	std::istringstream in(calls);
	for (std::string line; std::getline(in, line);)
		if (line.find(tmp.string()) != std::string::npos)
			opened += line + "\n";
	if (opened.find("O_TMPFILE") != std::string::npos && opened.find("= -1 E") != std::string::npos)
		GTEST_SKIP() << "the file system here makes no file without a name: " << opened;
	EXPECT_NE(opened.find("O_TMPFILE"), std::string::npos) << opened;
	// Nothing named in the folder, so nothing to remove from it.
	EXPECT_EQ(opened.find("unlink"), std::string::npos) << opened;
	EXPECT_EQ(opened.find("adagifer-check."), std::string::npos) << opened;
}

// --fix's digest seed where getrandom is refused (an old kernel, a
// filter) comes from /dev/urandom; where that gives nothing too, --fix
// cannot hold its readings to each other and ends with 2, writing nothing.
TEST_F(Syscalls, TheSeedWithoutGetrandom)
{
	std::string file = (bin / "q.DAT").string();
	fs::path log = capture / "seed.strace";
	spit(file, "#A\n#B\n");
	for (const char *error : {"ENOSYS", "EPERM"}) {
		Result r = run({.program = STRACE,
		                .args = {"-qq", "-o", log.string(), "-e", "trace=getrandom,openat,read",
		                         "-e", std::string("inject=getrandom:error=") + error,
		                         ADAGIFER_CHECK, "--fix", file}});
		EXPECT_EQ(r.status, 0) << error << ": " << r.err;
		EXPECT_EQ(r.out, "#A\n#B\n") << error;
		static const std::regex drawn(R"(openat\(.*"/dev/urandom".* = (\d+)\n(?:.*\n)*?read\(\1, .*, 8\) += 8)");
		EXPECT_TRUE(std::regex_search(slurp(log), drawn)) << error << "\n" << slurp(log);
	}
	// /dev/urandom that reads as nothing, in a mount namespace of the run's own.
	std::string script = "/bin/mount --bind /dev/null /dev/urandom || exit 97; exec \"$@\"";
	Result r = run({.program = "/usr/bin/unshare",
	                .args = {"-m", "/bin/sh", "-c", script, "sh", STRACE, "-qq", "-o", "/dev/null",
	                         "-e", "inject=getrandom:error=ENOSYS", ADAGIFER_CHECK, "--fix", file}});
	if (r.status == 97 || (r.status == 1 && r.err.starts_with("unshare:")))
		GTEST_SKIP() << "no mount namespace of the test's own here: " << r.err;
	EXPECT_EQ(r.status, 2) << r.err;
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, "adagifer-check: " + file +
	                         ": random-failed: the system's random source gives no number, "
	                         "without which --fix cannot hold its two readings of the file to "
	                         "each other: Input/output error\n");
}

} // namespace
