// SPDX-License-Identifier: ISC
// What adagifer-check asks of the system beyond the picker's file access:
// its arguments, its output, the identity of its input and a scratch
// file. One source per system: check/system_posix.cpp, check/system_win32.cpp.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The command line's arguments in UTF-8 where the system gives them in
// another form, the program's own name first; else argv as it stands.
std::vector<std::string> arguments(int argc, char **argv);

// Writes all of text to the descriptor (standard output, standard error
// or a file), its bytes unchanged, or converted to what a console shows
// them as where the descriptor is one: false when it cannot, with errno saying
// why where the system said.
bool writeall(int fd, std::string_view text);

// Whether the file at path is standard output itself, however each was
// named or opened.
bool isoutput(const char *path);

// A new file for reading and writing, bytes unchanged, in the system's
// or the user's folder for temporary files, removed once it is closed or
// the process ends: nullptr when there is none, with errno saying why.
std::FILE *scratchfile();
