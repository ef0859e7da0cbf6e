// adagifer: prints one entry, drawn at random, from the "#"-separated data
// file that lies beside the program.
#include <array>
#include <string>
#include <string_view>

#include "entry.h"
#include "offset.h"
#include "platform.h"

// Writes the message with the data file's path; the run then ends with 1.
static int fail(std::string_view message, const std::string &datafile)
{
	writeout(std::string(message) + datafile);
	return 1;
}

int main(int, char **argv)
{
	std::string datafile = datapath(programpath(argv[0]));
	std::array<char, windowsize + 1> buffer{};

	int handle = openfile(datafile);
	if (handle < 0)
		return fail("Can't open data file ", datafile);

	seed(static_cast<std::uint16_t>(clockseconds()));
	std::int64_t length = filesize(handle);
	if (length < 0)
		return fail("Can't read from data file ", datafile);
	std::int64_t offset = drawoffset(length);

	if (fillwindow(handle, offset, buffer) < 0)
		return fail("Can't read from data file ", datafile);
	std::string_view outstring = cutentry(buffer);

	return writeout(outstring) ? 0 : 1;
}
