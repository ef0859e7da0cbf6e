// The built program, run as a user runs it, from temporary trees.
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "offset.h"
#include "ring.h"

// These tests spawn a copy of the program as a child process and compare its standard output,
// standard error and exit status with what they expect. A test plants a data file beside the copy
// and describes the start in a Launch, which the fixture's run() turns into a Result. Where the
// entry depends on the clock, expectentry() seeds the generator in the test's own process with the
// same second and works out the entry from there. Each test gets its own temporary tree, removed
// afterwards.
extern char **environ;

namespace {

namespace fs = std::filesystem;

// A status of -1 means the child was not started or not waited for.
struct Result {
	std::string out, err;
	int status = -1;
};

struct Launch {
	std::string program{};           // what is executed: a path, or a name for PATH
	std::vector<std::string> args{}; // after argv[0]
	fs::path cwd = "/";
	// Left empty, program is executed as a path; otherwise it is searched for here. The child's
	// environment holds PATH and nothing else either way.
	std::string path{};              // PATH, for a start by name
	// When this is set, Result::out stays empty.
	std::string stdout_to{};         // a file to write into instead of a capture
};

std::string slurp(const fs::path &file)
{
	std::ifstream in(file, std::ios::binary);
	std::ostringstream s;
	s << in.rdbuf();
	return s.str();
}

// Replaces what the file held. The stream is a temporary, so the bytes are flushed and the file
// closed before a run can start.
void spit(const fs::path &file, std::string_view bytes)
{
	std::ofstream(file, std::ios::binary).write(bytes.data(),
	                                            static_cast<std::streamsize>(bytes.size()));
}

// Every name and size below root, to show that a run leaves the tree alone.
std::string listing(const fs::path &root)
{
	std::string all;
	for (auto &e : fs::recursive_directory_iterator(root)) {
		all += e.path().string();
		// The link's own status is asked, so a dangling link, a loop or a link to a device is
		// listed by name and its target is never sized.
		if (fs::is_regular_file(e.symlink_status()))
			all.append(" ").append(std::to_string(e.file_size()));
		all += '\n';
	}
	return all;
}

class Run : public testing::Test {
protected:
	fs::path root, bin, capture;

	void SetUp() override
	{
		// Dots, a space and printf directives in the folders' names.
		std::string base = (fs::temp_directory_path() / "run.XXXXXX").string();
		// mkdtemp writes the final name over the X's, so it needs base's own buffer.
		root = mkdtemp(base.data());
		// Kept outside the folder that run() lists, or the output files would count as changes to
		// the tree.
		capture = root / "capture";
		fs::create_directories(capture);
		bin = root / "a%s%n b.x" / "bin.d";
		fs::create_directories(bin);
		fs::copy_file(ADAGIFER, bin / "adagifer");
	}

	void TearDown() override { fs::remove_all(root); }

	Result run(const Launch &l)
	{
		std::vector<std::string> words{l.program};
		words.insert(words.end(), l.args.begin(), l.args.end());
		// The pointers lead into words, which must not grow from here on.
		std::vector<char *> argv;
		for (auto &w : words)
			argv.push_back(w.data());
		argv.push_back(nullptr);
		// posix_spawnp searches the PATH of the caller.
		std::string path = "PATH=" + l.path;
		char *envp[] = {path.data(), nullptr};
		std::string ownpath = getenv("PATH") ? getenv("PATH") : "";
		setenv("PATH", l.path.c_str(), 1);

		fs::path out = l.stdout_to.empty() ? capture / "out" : fs::path(l.stdout_to);
		fs::path err = capture / "err";
		posix_spawn_file_actions_t fa;
		posix_spawn_file_actions_init(&fa);
		posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
		posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		// Actions are carried out in the order added: the output files are opened before the
		// change of folder, while a relative program path is looked up after it.
		posix_spawn_file_actions_addchdir_np(&fa, l.cwd.c_str());

		std::string before = listing(bin.parent_path());
		pid_t pid;
		int rc = l.path.empty()
		                 ? posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp)
		                 : posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp);
		posix_spawn_file_actions_destroy(&fa);
		setenv("PATH", ownpath.c_str(), 1);
		EXPECT_EQ(rc, 0) << l.program;
		Result r;
		int status;
		// posix_spawn returns its error, and pid is set only on success, so rc is tested first.
		if (rc != 0 || waitpid(pid, &status, 0) != pid)
			return r;
		// A child killed by a signal gets the shell's number, so signal 11 gives 139.
		r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
		if (l.stdout_to.empty())
			r.out = slurp(out);
		r.err = slurp(err);
		EXPECT_EQ(listing(bin.parent_path()), before) << "the run changed the tree";
		return r;
	}

	// Runs until the clock shows one second before and after, and gives
	// what that second's seed prints from file.
	void expectentry(const Launch &l, std::string_view file)
	{
		for (int tries = 0; tries < 10; ++tries) {
			std::time_t before = std::time(nullptr);
			Result r = run(l);
			// The second in which the program read the clock is then unknown, so the run is
			// dropped and tried again.
			if (std::time(nullptr) != before)
				continue;
			// The seed keeps the second's low 16 bits: 1700000000 gives 61696. It must be set
			// right before the draw, which depends on it.
			seed(static_cast<std::uint16_t>(before));
			auto offset = drawoffset(static_cast<std::int64_t>(file.size()));
			EXPECT_EQ(r.out, ringentry(file, static_cast<std::size_t>(offset)))
				<< l.program;
			EXPECT_EQ(r.status, 0) << l.program;
			EXPECT_EQ(r.err, "") << l.program;
			return;
		}
		ADD_FAILURE() << "the clock never held still for a run";
	}
};

// A collection of entries of every length up to a few lines, "#" at the
// start only, as a user would write it.
std::string collection(std::string_view name)
{
	std::string file;
	for (int i = 0; i < 300; ++i) {
		file.append("#").append(name).append(" ").append(std::to_string(i));
		// Filler runs from 0 to 154 bytes. Entry 25 gets 2 * 7 = 14 x's and, as a multiple of 5, a
		// CRLF and a second line.
		file += std::string(static_cast<std::size_t>(i % 23) * 7, i % 2 ? 'x' : ' ');
		file += i % 5 ? "\n" : "\r\nsecond line\n";
	}
	return file;
}

TEST_F(Run, PrintsTheEntryOfItsSecondHoweverStarted)
{
	std::string data = collection("adagifer");
	spit(bin / "adagifer.DAT", data);
	std::string program = (bin / "adagifer").string();
	fs::path elsewhere = root / "elsewhere";
	fs::create_directories(elsewhere);

	expectentry({.program = program}, data);
	expectentry({.program = program, .args = {"-h", "--version", "x"}}, data);
	// The first folder does not exist, so the search has to go on to the second.
	expectentry({.program = "adagifer", .path = "/nonexistent:" + bin.string()}, data);
	expectentry({.program = "a%s%n b.x/bin.d/adagifer", .cwd = root}, data);
	expectentry({.program = "../a%s%n b.x/bin.d/adagifer", .cwd = elsewhere}, data);

	// A link under another name reads the collection of its own name.
	std::string proverbs = collection("proverbs");
	spit(elsewhere / "proverbs.DAT", proverbs);
	// The target's folder still holds adagifer.DAT with other text, so reading that one instead
	// would show.
	fs::create_symlink(bin / "adagifer", elsewhere / "proverbs");
	expectentry({.program = (elsewhere / "proverbs").string()}, proverbs);
}

TEST_F(Run, PathsFarPastTheOldLimit)
{
	fs::path deep = bin;
	// The folders add 10 * 16 + 10 * 17 = 330 bytes to the path, slashes included.
	for (int i = 0; i < 20; ++i)
		deep /= "folder.number." + std::to_string(i);
	fs::create_directories(deep);
	fs::copy_file(bin / "adagifer", deep / "adagifer");
	std::string program = (deep / "adagifer").string();
	ASSERT_GT(program.size(), 300u);

	// There is no data file here yet, so the message has to carry the whole long path.
	EXPECT_EQ(run({.program = program}).out, "Can't open data file " + program + ".DAT");
	std::string data = collection("deep");
	spit(deep / "adagifer.DAT", data);
	expectentry({.program = program}, data);
}

TEST_F(Run, PercentSignsArePrintedAsTheyStand)
{
	// Both entries are alike, so the output is the same whichever is drawn and the clock does not
	// matter.
	std::string data = "#%s%n%d%%\n#%s%n%d%%\n";
	spit(bin / "adagifer.DAT", data);
	Result r = run({.program = (bin / "adagifer").string()});
	EXPECT_EQ(r.out, "%s%n%d%%\n");
	EXPECT_EQ(r.status, 0);
}

TEST_F(Run, DataFilesThatCannotBeRead)
{
	std::string program = (bin / "adagifer").string();
	std::string datafile = program + ".DAT";
	std::string cantopen = "Can't open data file " + datafile;
	std::string cantread = "Can't read from data file " + datafile;
	// The fifo has no writer and /dev/zero has no end, so these cases also need the program to
	// return rather than wait or read on: run() waits without a time limit.
	struct {
		const char *what;
		void (*make)(const fs::path &);
		std::string out;
		int status;
	} cases[] = {
		{"missing", [](const fs::path &) {}, cantopen, 1},
		{"dangling link", [](const fs::path &p) { fs::create_symlink("gone", p); }, cantopen, 1},
		{"link loop", [](const fs::path &p) { fs::create_symlink(p.filename(), p); }, cantopen, 1},
		{"folder", [](const fs::path &p) { fs::create_directory(p); }, cantread, 1},
		{"fifo", [](const fs::path &p) { mkfifo(p.c_str(), 0600); }, cantread, 1},
		{"/dev/null", [](const fs::path &p) { fs::create_symlink("/dev/null", p); }, cantread, 1},
		{"/dev/zero", [](const fs::path &p) { fs::create_symlink("/dev/zero", p); }, cantread, 1},
		{"empty", [](const fs::path &p) { spit(p, ""); }, "", 0},
		{"no #", [](const fs::path &p) { spit(p, "just words\n"); }, "", 0},
	};
	for (auto &c : cases) {
		std::error_code gone;
		// Removes a link itself, not its target. Without this, links, folders and fifos could not
		// be made over the last case's file, and spit would write through the link to /dev/zero.
		fs::remove(datafile, gone);
		c.make(datafile);
		Result r = run({.program = program});
		EXPECT_EQ(r.out, c.out) << c.what;
		EXPECT_EQ(r.status, c.status) << c.what;
		EXPECT_EQ(r.err, "") << c.what;
	}
}

TEST_F(Run, AnEntryThatCannotBeWrittenFails)
{
	spit(bin / "adagifer.DAT", collection("full"));
	// /dev/full opens normally but fails each write for lack of space, so only the exit status can
	// tell that the entry was lost.
	Result r = run({.program = (bin / "adagifer").string(), .stdout_to = "/dev/full"});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, "");
}

} // namespace
