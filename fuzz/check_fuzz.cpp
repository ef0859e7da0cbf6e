// SPDX-License-Identifier: ISC
// adagifer-check's count, findings and report on any data file, served
// from memory: every entry's runs and cut runs must be those of a walk of
// the ring, every finding, its line and every number it carries those the
// rules of its kind give (figures.h), and a read that fails must stop the
// count. The report goes nowhere, its table a row for one entry in four.
// The seeds counted are the first 128, so
// that small files reach entries no run lands in; ADAGIFER_FUZZ_SEEDS
// sets another number (65536, all of them, to replay a corpus as the
// program's users see it).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "count.h"
#include "figures.h"
#include "findings.h"
#include "memfile.h"
#include "oracle.h"
#include "report.h"
#include "seeds.h"

namespace
{

int runs = 0; // the seeds counted, from fuzzseeds()

// Whether the findings count a kind of level.
bool counts(const Findings &f, Level level)
{
	for (std::size_t k = 0; k < kindcount; ++k)
		if (f.total[k] > 0 && messages[k].level == level)
			return true;
	return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	runs = fuzzseeds();
	// The report's output goes nowhere; the fuzzer's own goes to standard error.
	int null = open("/dev/null", O_WRONLY);
	if (null < 0 || dup2(null, STDOUT_FILENO) < 0)
		abort();
	close(null);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	std::string_view file(reinterpret_cast<const char *>(data), size);
	auto length = static_cast<std::int64_t>(size);

	// What the runs must do, from the ring walk and the draw's own rule.
	std::vector<Ringrun> walk = ringruns(file);
	// By the offset of each "#": the runs that print after it, those that
	// cut its entry, and that entry's bytes.
	std::vector<int> seedsof(size), cutof(size);
	std::vector<std::int64_t> bytesof(size);
	const Ring lengths = ringof(file);
	const std::vector<std::int64_t> &hashes = lengths.hashes, &bytes = lengths.bytes;
	for (std::size_t i = 0; i < hashes.size(); ++i)
		bytesof[static_cast<std::size_t>(hashes[i])] = bytes[i];
	// Every run prints one entry, or no entry: it finds no "#", or none of
	// the bytes of the entry after the one it finds.
	int nothing = 0, nohash = 0, hashonly = 0;
	for (int s = 0; s < runs; ++s) {
		if (size == 0) {
			++nothing, ++nohash;
			continue;
		}
		Ringrun r = walk[static_cast<std::size_t>(drawnoffset(static_cast<std::uint16_t>(s), length))];
		nothing += r.printed == 0 ? 1 : 0;
		if (r.hashat < 0) {
			++nohash;
			continue;
		}
		auto at = static_cast<std::size_t>(r.hashat);
		if (r.printed == 0 && bytesof[at] > 0) {
			++hashonly;
			continue;
		}
		++seedsof[at];
		cutof[at] += static_cast<std::int64_t>(r.printed) < bytesof[at] ? 1 : 0;
	}

	// The count reads in chunks of chunksize in one input of three, of 1
	// to 8 bytes in another and of 1 to 700 in the third, chosen by the
	// input's length: then a small input is read in many chunks before
	// its last bytes, and the reading stops at nearly every byte of the
	// start that the windows past the end take, and of the edges that
	// windows and entries cross.
	std::size_t chunk = size % 3 == 0 ? chunksize
	                                  : 1 + (size * 2654435761U >> 7) % (size % 3 == 1 ? 8 : 700);
	Memfile m{file};
	tablehead(true);
	Counts c;
	Findings f;
	std::size_t handed = 0;
	std::int64_t printing = 0; // the runs of every entry
	Failure failed = count(
	        memreader(m), length, c,
	        [&](const Counted &e) {
		        if (handed >= hashes.size() || e.e.hashat != hashes[handed])
			        abort();
		        auto at = static_cast<std::size_t>(e.e.hashat);
		        if (e.index != static_cast<std::int64_t>(handed + 1) ||
		            e.wrap != (handed + 1 == hashes.size()) || e.e.bytes != bytesof[at] ||
		            e.runs != seedsof[at] || e.partial != cutof[at])
			        abort();
		        // A row for one entry in four, the first of them picked by
		        // the input's length: every entry's row across inputs.
		        if (handed % 4 == size % 4)
			        tablerow("data", e);
		        ++handed;
		        printing += e.runs;
		        judgeentry(f, c, e);
	        },
	        runs, chunk);
	// Each run is counted once: for one entry or for none.
	if (failed || handed != hashes.size() || c.nothing != nothing || c.nohash != nohash ||
	    c.hashonly != hashonly || printing + c.nohash + c.hashonly != runs ||
	    c.entries != static_cast<std::int64_t>(hashes.size()))
		abort();
	judgefile(f, c);

	// Each finding on a line of the file, each kind's count its listed
	// findings and those only counted, the status that of the levels.
	std::int64_t lines = 1 + std::count(file.begin(), file.end(), '\n');
	for (std::size_t k = 0; k < kindcount; ++k) {
		auto shown = static_cast<std::int64_t>(f.listed[k].size());
		if (shown != std::min(f.total[k], static_cast<std::int64_t>(maxlisted)))
			abort();
		for (const Finding &found : f.listed[k])
			if (found.kind != static_cast<Kind>(k) || found.line < 0 || found.line > lines)
				abort();
	}
	if (status(f) != (counts(f, Level::error) ? 2 : counts(f, Level::warning) ? 1 : 0))
		abort();
	// Every finding, its line and its numbers as the rules give them.
	if (!samefigures(f, figures(file, runs, walk)))
		abort();
	tableend("data", c);
	summary("data", c, f);
	report("data", f);

	// A read that fails anywhere in the file stops the count.
	if (size > 0) {
		Memfile failing{file, length / 2};
		Counts again;
		if (count(memreader(failing), length, again, [](const Counted &) {}, 16, chunk).kind !=
		    Kind::cannotread)
			abort();
	}
	return 0;
}
