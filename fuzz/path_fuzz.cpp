// SPDX-License-Identifier: ISC
// The data file's path, from any program path at all, with either rule for
// separators (an odd first byte chooses DOS's and Windows', an even one
// POSIX's), against what the rule must give: the program path up to some
// byte, then ".DAT"; what is dropped is the file name's extension, from
// its last "." on, or nothing where the name has no "." or only dots
// before its last. The file name is what follows the last separator.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	if (size == 0)
		return 0;
	std::string_view separators = data[0] & 1 ? "\\/" : "/";
	std::string_view program(reinterpret_cast<const char *>(data) + 1, size - 1);
	std::string into(program.size() + 5, 'x');
	std::string_view datafile = datapath(datastem(program, separators), into);

	if (datafile.size() < 4 || !datafile.ends_with(".DAT") || into[datafile.size()] != '\0')
		abort();
	std::string_view kept = datafile.substr(0, datafile.size() - 4);
	if (!program.starts_with(kept))
		abort();
	std::string_view dropped = program.substr(kept.size());
	std::size_t name = 0;
	for (std::size_t i = 0; i < program.size(); ++i)
		if (separators.find(program[i]) != std::string_view::npos)
			name = i + 1;
	std::string_view file = program.substr(name);
	std::size_t dot = file.rfind('.');
	bool extended = dot != std::string_view::npos &&
	                file.substr(0, dot).find_first_not_of('.') != std::string_view::npos;
	if (dropped != (extended ? file.substr(dot) : std::string_view{}))
		abort();
	return 0;
}
