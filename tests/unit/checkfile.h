// SPDX-License-Identifier: ISC
// Data files for the tests that call adagifer-check's stages directly:
// written to a temporary folder of the test's own and opened as the
// check opens them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "entry.h"
#include "files.h"
#include "platform.h"

// A reader of the open file that, after its n-th read, does to the file
// what act does.
struct Acting {
	int handle;
	std::function<void()> act;
	int n, reads = 0;
};

inline long acting(void *from, std::int64_t offset, std::span<char> into)
{
	auto &a = *static_cast<Acting *>(from);
	long got = readat(a.handle, offset, into);
	if (++a.reads == a.n)
		a.act();
	return got;
}

class Datafile : public testing::Test {
protected:
	std::filesystem::path dir;
	int handle = -1;

	void SetUp() override
	{
		std::string base = (std::filesystem::temp_directory_path() / "check.XXXXXX").string();
		dir = mkdtemp(base.data());
	}

	void TearDown() override
	{
		if (handle >= 0)
			closefile(handle);
		std::filesystem::remove_all(dir);
	}

	// Writes bytes to a file of the folder's and opens it: a reader of it
	// through the platform's read, as the check reads a file.
	reader readerof(std::string_view bytes)
	{
		if (handle >= 0)
			closefile(handle);
		spit(dir / "data", bytes);
		handle = openfile((dir / "data").c_str());
		EXPECT_GE(handle, 0);
		return {readhandle, &handle};
	}
};
