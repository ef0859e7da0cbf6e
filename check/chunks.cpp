// SPDX-License-Identifier: ISC
#include "chunks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

Failure readfailure(std::int64_t at)
{
	// The message takes errno as it stands, so nothing that may set errno belongs between the
	// failed read and this call.
	return {Kind::cannotread, "at byte " + std::to_string(at) + ": " + std::strerror(errno)};
}

Failure endsearly(std::int64_t at, std::int64_t end)
{
	return {Kind::changed, "it ends at byte " + std::to_string(at) + " of the " + std::to_string(end) +
	                         " it had"};
}

Failure readchunk(const reader &file, std::int64_t at, std::int64_t end, std::span<char> into,
                  std::size_t &got)
{
	// Needs `at` below `end`: equal, it would ask for no bytes and the 0 returned would pass for
	// an early end.
	auto want = static_cast<std::size_t>(
	        std::min(end - at, static_cast<std::int64_t>(into.size())));
	long n = file.read(file.from, at, into.first(want));
	// Set on failure too, so no caller advances by a stale count.
	got = n > 0 ? static_cast<std::size_t>(n) : 0;
	if (n < 0)
		return readfailure(at);
	if (n == 0)
		return endsearly(at, end);
	return {};
}

Failure readchunks(const reader &file, std::int64_t first, std::int64_t end, const Chunkeach &each)
{
	std::vector<char> chunk(static_cast<std::size_t>(
	        std::clamp<std::int64_t>(end - first, 0, static_cast<std::int64_t>(chunksize))));
	std::size_t got = 0;
	// A short read is no failure: from 0 to 10, reads of 6 and 4 bytes call `each` at 0 and 6.
	for (std::int64_t at = first; at < end; at += static_cast<std::int64_t>(got)) {
		if (Failure failed = readchunk(file, at, end, chunk, got))
			return failed;
		// The view lasts only until the next read overwrites the buffer.
		each(std::string_view(chunk.data(), got), at);
	}
	return {};
}
