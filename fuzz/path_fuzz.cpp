// The data file's path, from any program path at all: it ends in ".DAT"
// and lies in the program's own folder, which it keeps byte for byte.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	std::string_view program(reinterpret_cast<const char *>(data), size);
	std::string datafile = datapath(program);

	std::size_t slash = program.find_last_of("/\\");
	std::string_view folder = program.substr(0, slash == std::string_view::npos ? 0 : slash + 1);
	std::string_view name = program.substr(folder.size());
	std::string_view rest = std::string_view(datafile).substr(folder.size());
	if (!datafile.starts_with(folder) || !datafile.ends_with(".DAT") ||
	    rest.find_first_of("/\\") != std::string_view::npos ||
	    !name.starts_with(rest.substr(0, rest.size() - 4)))
		abort();
	return 0;
}
