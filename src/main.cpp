// SPDX-License-Identifier: ISC
// adagifer: prints one entry, drawn at random, from the "#"-separated data
// file that lies beside the program.
#include <string_view>

#include "entry.h"
#include "offset.h"
#include "platform.h"

// Writes the message with the data file's path; the run then ends with 1.
static int fail(std::string_view message, std::string_view stem)
{
	writeout(message);
	writeout(stem);
	writeout(dataextension);
	return 1;
}

int main(int, char **argv)
{
	// Room for the longest program path with dataextension added.
	static char path[pathmax + dataextension.size()];
	static window buffer;

	std::string_view stem = datastem(programpath(argv[0]), pathseparators);
	std::string_view datafile = datapath(stem, path);
	int handle = datafile.empty() ? -1 : openfile(datafile.data());
	if (handle < 0)
		return fail("Can't open data file ", stem);

	seed(static_cast<std::uint16_t>(clockseconds()));
	std::int64_t length = filesize(handle);
	if (length < 0)
		return fail("Can't read from data file ", stem);
	std::int64_t offset = drawoffset(length);

	if (fillwindow({readhandle, &handle}, offset, buffer) < 0)
		return fail("Can't read from data file ", stem);
	std::string_view outstring = cutentry(buffer).outstring;

	return writeout(outstring) ? 0 : 1;
}
