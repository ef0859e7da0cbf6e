// SPDX-License-Identifier: ISC
// Runs the built program as a user runs it, from a temporary tree, and
// captures what it does.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <ftw.h>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "clockrun.h"
#include "files.h"

namespace fs = std::filesystem;

// Where the run's standard output goes.
enum class Output { capture, file, closed, brokenpipe, ignoredpipe };

struct Launch {
	std::string program{};              // what is executed: a path, or a name for PATH
	std::string argv0{};                // argv[0] where it is not program
	std::vector<std::string> args{};    // after argv[0]
	std::vector<std::string> through{}; // a program of this machine's that starts it
	fs::path cwd = "/";
	std::string path{};                 // PATH, for a start by name
	Output output = Output::capture;
	std::string outfile{};            // the file, for Output::file
	std::string errfile{};            // where standard error goes, where not captured
	std::vector<std::string> env{};     // NAME=value, beside PATH
};

// Every name and size below root, to show that a run leaves the tree
// alone. Each file's size is lstat's, compiled with the build's 64-bit
// times: a C++ library built with 32-bit ones fails on a file dated
// past 2038.
inline std::string listing(const fs::path &root)
{
	std::string all;
	for (auto &e : fs::recursive_directory_iterator(root)) {
		all += e.path().string();
		struct stat st;
		if (lstat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
			all.append(" ").append(std::to_string(st.st_size));
		all += '\n';
	}
	return all;
}

// Removes the tree root, files dated past 2038 too (see listing).
inline void removetree(const fs::path &root)
{
	nftw(
		root.c_str(),
		[](const char *path, const struct stat *, int, FTW *) { return std::remove(path); },
		16, FTW_DEPTH | FTW_PHYS);
}

// A collection of entries of every length up to a few lines, "#" at the
// start only, as a user would write it.
inline std::string collection(std::string_view name)
{
	std::string file;
	for (int i = 0; i < 300; ++i) {
		file.append("#").append(name).append(" ").append(std::to_string(i));
		file += std::string(static_cast<std::size_t>(i % 23) * 7, i % 2 ? 'x' : ' ');
		file += i % 5 ? "\n" : "\r\nsecond line\n";
	}
	return file;
}

// Dates file 2040-01-01, its access and modification times both, past
// where a 32-bit time_t ends in 2038: true where the times read back so.
inline bool datedpast2038(const fs::path &file)
{
	constexpr std::int64_t y2040 = 2208988800;
	const timespec times[2] = {{y2040, 0}, {y2040, 0}};
	struct stat st;
	return utimensat(AT_FDCWD, file.c_str(), times, 0) == 0 && stat(file.c_str(), &st) == 0 &&
	       st.st_atim.tv_sec == y2040 && st.st_mtim.tv_sec == y2040;
}

#ifdef ADAGIFER_EMULATOR
// The file that name in PATH starts, as the shell finds it from cwd: the
// first "folder/name" (or "name", for an empty folder) that is an
// executable file; name itself when none is or it holds a "/".
inline std::string searched(const std::string &name, const std::string &path, const fs::path &cwd)
{
	if (name.find('/') != std::string::npos)
		return name;
	std::istringstream folders(path);
	for (std::string folder; std::getline(folders, folder, ':');) {
		std::string file = folder.empty() ? name : folder + "/" + name;
		fs::path there = cwd / file;
		if (fs::is_regular_file(there) && access(there.c_str(), X_OK) == 0)
			return file;
	}
	return name;
}
#endif

// The words that start program with args, after through: where the
// programs built here are for another machine, the kernel cannot run
// them and the emulator does, given the path the program would have been
// started by.
inline std::vector<std::string> startwords(const Launch &l)
{
	std::vector<std::string> words = l.through;
#ifdef ADAGIFER_EMULATOR
	words.insert(words.end(), {ADAGIFER_EMULATOR});
	if (!l.argv0.empty())
		words.insert(words.end(), {"-0", l.argv0});
	words.push_back(searched(l.program, l.path, l.cwd));
#else
	words.push_back(l.argv0.empty() ? l.program : l.argv0);
#endif
	words.insert(words.end(), l.args.begin(), l.args.end());
	return words;
}

// words as a program's argument vector: pointers into words, then a null
// pointer; words must outlive it.
inline std::vector<char *> argvof(std::vector<std::string> &words)
{
	std::vector<char *> argv;
	argv.reserve(words.size() + 1);
	for (auto &w : words)
		argv.push_back(w.data());
	argv.push_back(nullptr);
	return argv;
}

#ifdef STRACE
// The words that start a program under strace with its clock at second:
// the time system call the run makes returns it and stores it, as the
// kernel would, and strace writes nothing of its own.
inline std::vector<std::string> clockset(std::int64_t second)
{
	// strace writes the stored time byte by byte, as memory holds it.
	long seconds = static_cast<long>(second);
	unsigned char stored[sizeof seconds];
	std::memcpy(stored, &seconds, sizeof seconds);
	std::string hex;
	for (unsigned char b : stored) {
		char digits[3];
		std::snprintf(digits, sizeof digits, "%02x", b);
		hex += digits;
	}
	return {STRACE, "-qq", "-o", "/dev/null", "-e", "trace=time", "-e",
	        "inject=time:retval=" + std::to_string(static_cast<unsigned long>(seconds)) +
	                ":poke_exit=@arg1=" + hex};
}
#endif

// Where the program's clock is the time system call, strace sets it for
// the runs of a test, which then know their seed. Under an emulator it
// would trace the emulator, and a sanitized program's leak check cannot
// run under a tracer: those runs, and those started under another
// argv[0], which strace cannot give, read the machine's clock, and may
// print the entry of any second they span.
#if defined(STRACE) && defined(SYS_time) && !defined(ADAGIFER_EMULATOR) && !defined(ADAGIFER_SANITIZED)
#define CLOCKSET
#endif

// A temporary tree root/a%s%n b.x/bin.d/adagifer, with a copy of the
// built program: dots, a space and printf directives in its folders.
class Run : public testing::Test {
protected:
	fs::path root, bin, capture;

	void SetUp() override
	{
		std::string base = (fs::temp_directory_path() / "run.XXXXXX").string();
		root = mkdtemp(base.data());
		capture = root / "capture";
		fs::create_directories(capture);
		bin = root / "a%s%n b.x" / "bin.d";
		fs::create_directories(bin);
		fs::copy_file(ADAGIFER, bin / "adagifer");
	}

	void TearDown() override { removetree(root); }

	// Runs the program as l says, waits for it and returns what it did;
	// fails the test where the run changed the tree.
	Result run(const Launch &l)
	{
		std::vector<std::string> words = startwords(l);
		// The first word starts the program, except where it starts
		// directly and argv[0] may name another.
#ifdef ADAGIFER_EMULATOR
		const std::string &executed = words.front();
#else
		const std::string &executed = l.through.empty() ? l.program : words.front();
#endif
		std::vector<char *> argv = argvof(words);
		// posix_spawnp searches the PATH of the caller.
		std::string path = "PATH=" + l.path;
		std::vector<std::string> variables = l.env;
		std::vector<char *> envp{path.data()};
		for (auto &v : variables)
			envp.push_back(v.data());
		envp.push_back(nullptr);
		const char *own = getenv("PATH");
		std::string ownpath = own != nullptr ? own : "";
		setenv("PATH", l.path.c_str(), 1);

		fs::path out = l.output == Output::file ? fs::path(l.outfile) : capture / "out";
		fs::path err = l.errfile.empty() ? capture / "err" : fs::path(l.errfile);
		int pipefd[2] = {-1, -1};
		posix_spawn_file_actions_t fa;
		posix_spawn_file_actions_init(&fa);
		posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
		switch (l.output) {
		case Output::capture:
		case Output::file:
			posix_spawn_file_actions_addopen(&fa, 1, out.c_str(),
			                                 O_WRONLY | O_CREAT | O_TRUNC, 0600);
			break;
		case Output::closed:
			posix_spawn_file_actions_addclose(&fa, 1);
			break;
		case Output::brokenpipe:
		case Output::ignoredpipe:
			// The reader has gone before the run starts.
			EXPECT_EQ(pipe(pipefd), 0);
			close(pipefd[0]);
			posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
			break;
		}
		posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		posix_spawn_file_actions_addchdir_np(&fa, l.cwd.c_str());

		// SIGPIPE as a shell leaves it, or ignored, as some parents do.
		posix_spawnattr_t attr;
		posix_spawnattr_init(&attr);
		sigset_t pipeset;
		sigemptyset(&pipeset);
		sigaddset(&pipeset, SIGPIPE);
		if (l.output == Output::ignoredpipe)
			signal(SIGPIPE, SIG_IGN);
		else {
			posix_spawnattr_setsigdefault(&attr, &pipeset);
			posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
		}

		std::string before = listing(bin.parent_path());
		pid_t pid;
		int rc = l.path.empty()
		                 ? posix_spawn(&pid, executed.c_str(), &fa, &attr, argv.data(), envp.data())
		                 : posix_spawnp(&pid, executed.c_str(), &fa, &attr, argv.data(), envp.data());
		posix_spawn_file_actions_destroy(&fa);
		posix_spawnattr_destroy(&attr);
		signal(SIGPIPE, SIG_DFL);
		if (pipefd[1] >= 0)
			close(pipefd[1]);
		setenv("PATH", ownpath.c_str(), 1);
		EXPECT_EQ(rc, 0) << l.program;
		Result r;
		int status;
		if (rc != 0 || waitpid(pid, &status, 0) != pid)
			return r;
		r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
		if (l.output == Output::capture)
			r.out = slurp(out);
		r.err = l.errfile.empty() ? slurp(err) : "";
		EXPECT_EQ(listing(bin.parent_path()), before) << "the run changed the tree";
		return r;
	}

	// Checks that the run prints expected(offset) for its second's offset
	// in a file of length bytes: at seconds the test sets the run's clock
	// to, or once on the machine's clock where none can be set (see
	// clockset).
	void expectentry(const Launch &l, std::int64_t length,
	                 const std::function<std::string(std::int64_t)> &expected)
	{
#ifdef CLOCKSET
		if (l.argv0.empty()) {
			for (std::int64_t second : setseconds) {
				Launch clocked = l;
				std::vector<std::string> words = clockset(second);
				clocked.through.insert(clocked.through.begin(), words.begin(), words.end());
				expectseeded(run(clocked), l.program + " at " + std::to_string(second), second,
				             second, length, expected);
			}
			return;
		}
#endif
		expectsecond(l.program, length, [&] { return run(l); }, expected);
	}

	// The same, for a well-formed file held in memory.
	void expectentry(const Launch &l, std::string_view file)
	{
		expectentry(l, static_cast<std::int64_t>(file.size()), [file](std::int64_t offset) {
			return ringentry(file, static_cast<std::size_t>(offset));
		});
	}
};
