// SPDX-License-Identifier: ISC
// The POSIX layer's search of PATH, for systems whose kernel keeps no
// record of the path a program was started by.
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "files.h"
#include "platform.h"

namespace {

namespace fs = std::filesystem;

class SearchPath : public testing::Test {
protected:
	fs::path root, was;

	void SetUp() override
	{
		std::string base = (fs::temp_directory_path() / "searchpath.XXXXXX").string();
		root = mkdtemp(base.data());
		was = fs::current_path();
		fs::current_path(root);
		for (const char *folder : {"plain", "exec", "sub/deeper"})
			fs::create_directories(folder);
		make("plain/tool", 0644);
		make("exec/tool", 0755);
		make("sub/deeper/tool", 0755);
		make("tool", 0755);
		fs::create_directory("exec/folder");
	}

	void TearDown() override
	{
		fs::current_path(was);
		fs::remove_all(root);
	}

	static void make(const char *file, mode_t mode)
	{
		spit(file, "#!/bin/sh\n");
		chmod(file, mode);
	}
};

TEST_F(SearchPath, FindsWhatTheShellWouldRun)
{
	std::string abs = root.string();
	struct {
		std::string name, path, found;
	} cases[] = {
		{"tool", "plain:exec", "exec/tool"},           // not executable: skipped
		{"tool", abs + "/plain:" + abs + "/exec", abs + "/exec/tool"},
		{"tool", "nowhere::exec", "tool"},              // an empty entry: here
		{"tool", ":exec", "tool"},
		{"tool", "exec:", "exec/tool"},
		{"tool", "sub/deeper", "sub/deeper/tool"},
		{"folder", "exec", "folder"},                   // a folder is not a program
		{"tool", "plain", "tool"},                      // none found: the name itself
		{"tool", "", "tool"},
		{"./tool", "exec", "./tool"},                   // a "/" in the name: no search
		{"sub/deeper/tool", "exec", "sub/deeper/tool"},
	};
	for (auto &c : cases) {
		char into[64];
		EXPECT_EQ(searchpath(c.name, c.path, into), c.found) << c.name << " in " << c.path;
	}
}

TEST_F(SearchPath, AFolderTooLongToHoldIsPassedOver)
{
	char into[12];
	EXPECT_EQ(searchpath("tool", "sub/deeper:exec", into), "exec/tool");
}

} // namespace
