// SPDX-License-Identifier: ISC
// adagifer-check's scan and counts on any small data file, through its
// table: the runs it counts must be all 65536 seeds, and its entries with
// their "#" must make up the whole file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	int file = memfd_create("data", MFD_CLOEXEC), out = memfd_create("table", MFD_CLOEXEC);
	if (file < 0 || out < 0 || write(file, data, size) != static_cast<ssize_t>(size))
		abort();
	std::string path = "/proc/self/fd/" + std::to_string(file);
	std::fflush(stdout);
	int stdoutwas = dup(1);
	dup2(out, 1);
	int status = check(path.c_str(), true, false);
	std::fflush(stdout);
	dup2(stdoutwas, 1);
	close(stdoutwas);
	close(file);

	std::string rows(static_cast<std::size_t>(lseek(out, 0, SEEK_END)), '\0');
	if (pread(out, rows.data(), rows.size(), 0) != static_cast<ssize_t>(rows.size()))
		abort();
	close(out);
	if (status == 2)
		abort();
	long long runs = 0, bytes = 0, entries = 0;
	std::istringstream table(rows);
	std::string row;
	std::getline(table, row); // the header
	while (std::getline(table, row)) {
		// hash, bytes, seeds; the last row, (no #), counts runs only.
		bool nohash = row.starts_with("(no #)");
		std::istringstream fields(nohash ? "-1" + row.substr(6) : row);
		long long hash, length, seeds;
		if (!(fields >> hash >> length >> seeds))
			abort();
		runs += seeds;
		if (!nohash) {
			bytes += length;
			++entries;
		}
	}
	if (runs != (size > 0 ? 65536 : 0) || (entries > 0 && bytes + entries != static_cast<long long>(size)))
		abort();
	return 0;
}
