// SPDX-License-Identifier: ISC
// The window and the cut, fed any data file at any offset. The first eight
// bytes of the input choose the offset; the rest is the file, held in
// memory. Where the file is well formed the entry must follow the ring.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "entry.h"
#include "oracle.h"

// At least two "#", no zero byte, and no entry that with the next one is
// longer than 4095 bytes, counted from one "#" to the one after next.
static bool wellformed(std::string_view file)
{
	std::size_t hashes = 0, n = file.size();
	for (char c : file) {
		if (c == '\0')
			return false;
		hashes += c == '#';
	}
	if (hashes < 2)
		return false;
	for (std::size_t i = 0; i < n; ++i) {
		if (file[i] != '#')
			continue;
		std::size_t j = i + 1, seen = 0;
		while (seen < 2) {
			if (file[j % n] == '#')
				++seen;
			else if (j - i > windowsize)
				return false;
			++j;
		}
		if (j - i - 2 > windowsize - 1)
			return false;
	}
	return true;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	if (size < 8)
		return 0;
	std::uint64_t pick;
	std::memcpy(&pick, data, sizeof pick);
	std::string_view file(reinterpret_cast<const char *>(data) + 8, size - 8);

	int handle = memfd_create("window", MFD_CLOEXEC);
	if (handle < 0 || write(handle, file.data(), file.size()) != static_cast<ssize_t>(file.size()))
		abort();
	// As the run draws it: somewhere in the file, 0 for an empty one.
	std::int64_t offset = file.empty() ? 0 : static_cast<std::int64_t>(pick % file.size());
	window buffer{};
	long numread = fillwindow({readhandle, &handle}, offset, buffer);
	close(handle);
	if (numread < 0 || buffer.back() != '\0')
		abort();
	std::string_view outstring = cutentry(buffer).outstring;
	if (outstring.find('#') != std::string_view::npos ||
	    outstring.find('\0') != std::string_view::npos)
		abort();
	if (wellformed(file) && outstring != ringentry(file, static_cast<std::size_t>(offset)))
		abort();
	return 0;
}
