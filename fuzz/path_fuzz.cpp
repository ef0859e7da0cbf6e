// SPDX-License-Identifier: ISC
// The data file's path, from any program path at all, with either rule for
// separators (an odd first byte chooses DOS's and Windows', an even one
// POSIX's), against what the rule must give: the program path up to some
// byte, then ".DAT"; what is dropped is either nothing, where no "." of
// the path is left without a separator after it, or one "." and the
// bytes after it, none of them a "." or a separator.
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
	bool separated = true; // every "." so far has a separator after it
	for (char c : program) {
		if (c == '.')
			separated = false;
		else if (separators.find(c) != std::string_view::npos)
			separated = true;
	}
	if (dropped.empty() ? !separated
	                    : dropped[0] != '.' ||
	                              dropped.substr(1).find_first_of(separators) != std::string_view::npos ||
	                              dropped.substr(1).find('.') != std::string_view::npos)
		abort();
	return 0;
}
