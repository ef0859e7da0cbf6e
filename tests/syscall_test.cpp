// SPDX-License-Identifier: ISC
// What the built program asks of the kernel, traced with strace: one
// read-only open, at most one window read, one write, and no more calls
// for a file of 4 GiB than for one of 1 KB.
#include <regex>
#include <set>

#include "launch.h"

namespace {

struct Trace {
	int calls = 0;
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

} // namespace
