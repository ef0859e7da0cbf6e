// SPDX-License-Identifier: ISC
// adagifer-check's count on any small data file: the runs it counts must
// be all 65536 seeds, and its entries with their "#" must make up the
// whole file, in file order.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "count.h"
#include "offset.h"
#include "platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	int file = memfd_create("data", MFD_CLOEXEC);
	if (file < 0 || write(file, data, size) != static_cast<ssize_t>(size))
		abort();
	Counts c;
	std::int64_t runs = 0, bytes = 0, entries = 0, hash = -1;
	bool whole = count({readhandle, &file}, static_cast<std::int64_t>(size), c, [&](const Counted &x) {
		if (x.e.hash <= hash || x.index != entries + 1 || x.cut > x.seeds)
			abort();
		hash = x.e.hash;
		runs += x.seeds;
		bytes += x.e.bytes;
		++entries;
	});
	close(file);
	if (!whole)
		abort();
	if (size == 0) {
		if (entries != 0 || runs != 0)
			abort();
		return 0;
	}
	if (runs + c.nohash != seeds || c.nothing < c.nohash || entries != c.layout.hashes ||
	    entries != c.entries)
		abort();
	if (entries > 0 && bytes + entries != static_cast<std::int64_t>(size))
		abort();
	return 0;
}
