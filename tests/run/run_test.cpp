// SPDX-License-Identifier: ISC
// The built program, run as a user runs it, from temporary trees.
#include "launch.h"

namespace {

TEST_F(Run, PrintsTheEntryOfItsSecondHoweverStarted)
{
	std::string data = collection("adagifer");
	spit(bin / "adagifer.DAT", data);
	std::string program = (bin / "adagifer").string();
	fs::path elsewhere = root / "elsewhere";
	fs::create_directories(elsewhere);

	expectentry({.program = program}, data);
	expectentry({.program = program, .args = {"-h", "--version", "x"}}, data);
	expectentry({.program = "adagifer", .path = "/nonexistent:" + bin.string()}, data);
	expectentry({.program = "a%s%n b.x/bin.d/adagifer", .cwd = root}, data);
	expectentry({.program = "../a%s%n b.x/bin.d/adagifer", .cwd = elsewhere}, data);

	// A link under another name reads the collection of its own name.
	std::string proverbs = collection("proverbs");
	spit(elsewhere / "proverbs.DAT", proverbs);
	fs::create_symlink(bin / "adagifer", elsewhere / "proverbs");
	expectentry({.program = (elsewhere / "proverbs").string()}, proverbs);
}

// Started by its path under another argv[0], as "exec -a" starts it, the
// program reads the collection beside itself, never that of the program
// argv[0] names, on PATH or by path.
TEST_F(Run, FindsItsDataFileWhateverArgvZeroSays)
{
	std::string data = collection("own");
	spit(bin / "adagifer.DAT", data);
	fs::path other = root / "other";
	fs::create_directories(other);
	fs::copy_file(bin / "adagifer", other / "adagifer");
	spit(other / "adagifer.DAT", collection("other"));

	for (const std::string &argv0 : {std::string("adagifer"), (other / "adagifer").string(),
	                                  std::string("-adagifer")}) {
		SCOPED_TRACE("argv[0] " + argv0);
		expectentry({.program = (bin / "adagifer").string(), .argv0 = argv0,
		             .path = other.string()},
		            data);
	}
}

// A name that begins with its only dot has no extension: ".hidden"
// reads ".hidden.DAT", never the ".DAT" beside it.
TEST_F(Run, AHiddenNameKeepsItsDot)
{
	fs::copy_file(bin / "adagifer", bin / ".hidden");
	spit(bin / ".DAT", collection("nameless"));
	std::string program = (bin / ".hidden").string();
	EXPECT_EQ(run({.program = program}).out, "Can't open data file " + program + ".DAT");
	std::string data = collection("hidden");
	spit(bin / ".hidden.DAT", data);
	expectentry({.program = program}, data);
	expectentry({.program = ".hidden", .path = bin.string()}, data);
}

TEST_F(Run, PathsFarPastTheOldLimit)
{
	fs::path deep = bin;
	for (int i = 0; i < 20; ++i)
		deep /= "folder.number." + std::to_string(i);
	fs::create_directories(deep);
	fs::copy_file(bin / "adagifer", deep / "adagifer");
	std::string program = (deep / "adagifer").string();
	ASSERT_GT(program.size(), 300u);

	EXPECT_EQ(run({.program = program}).out, "Can't open data file " + program + ".DAT");
	std::string data = collection("deep");
	spit(deep / "adagifer.DAT", data);
	expectentry({.program = program}, data);
}

TEST_F(Run, PercentSignsArePrintedAsTheyStand)
{
	std::string data = "#%s%n%d%%\n#%s%n%d%%\n";
	spit(bin / "adagifer.DAT", data);
	Result r = run({.program = (bin / "adagifer").string()});
	EXPECT_EQ(r.out, "%s%n%d%%\n");
	EXPECT_EQ(r.status, 0);
}

} // namespace
