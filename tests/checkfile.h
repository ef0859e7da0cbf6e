// SPDX-License-Identifier: ISC
// Data files for the tests that call adagifer-check's stages directly:
// written to a temporary folder of the test's own and opened as the
// check opens them.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "entry.h"
#include "files.h"
#include "platform.h"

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
