// SPDX-License-Identifier: ISC
// adagifer-check --fix on any data file, served from memory, its scratch
// file in memory too, held to its promise: whenever it would end with 0,
// the rules give what it wrote no warning, and what it wrote holds the file's
// entries in order (between "#", or with --from-percent between lines of a
// "%" and blanks), less only a byte order mark, zero bytes and entries
// that are empty, blanks alone or, from "%" lines, hold a "#", with only
// line ends added; the warnings it gives of what it wrote, their lines
// and numbers, are those the rules give (figures.h), and so are a refused
// file's count of "%" lines and the lines of the "#" inside lines it
// keeps. A read made to fail, any of them, stops it with cannot-read. An
// input is fixed as a file of "#" where its length is even, with
// --from-percent where it is odd (each seed of the corpus comes twice,
// once with a line end added). The check's seeds are the first 128, so
// that small files reach what large ones reach; ADAGIFER_FUZZ_SEEDS sets
// another number.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "figures.h"
#include "fix.h"
#include "memfile.h"
#include "platform.h"
#include "seeds.h"

namespace
{

int runs = 0; // the seeds counted, from fuzzseeds()

// A scratch file in memory.
int memscratch()
{
	return memfd_create("scratch", MFD_CLOEXEC);
}

// A reader of a file in memory whose n-th read fails.
struct Failing {
	Memfile m;
	long n;
};

// Reads as the file in memory does, but for its n-th read, which fails
// with EIO.
long readfailing(void *from, std::int64_t offset, std::span<char> into)
{
	auto &f = *static_cast<Failing *>(from);
	if (f.m.reads + 1 == f.n) {
		++f.m.reads;
		errno = EIO;
		return -1;
	}
	return readmemory(&f.m, offset, into);
}

// Whether an entry's bytes are kept: not empty, and not blanks alone.
bool kept(const std::string &e)
{
	return e.find_first_not_of(" \t\r\n") != std::string::npos;
}

// The entries a file of "#" holds, worked out from the rules of the data
// file: between each "#" and the next, the last going on into the bytes
// before the first; a file without "#" is one entry. A byte order mark
// and zero bytes are left out, then the entries left empty or blank.
std::vector<std::string> hashentries(std::string_view file)
{
	if (file.starts_with("\xef\xbb\xbf"))
		file.remove_prefix(3);
	std::vector<std::string> all;
	std::size_t first = file.find('#');
	if (first == std::string_view::npos) {
		all.emplace_back(file);
	} else {
		for (std::size_t at = first; at != std::string_view::npos;) {
			std::size_t next = file.find('#', at + 1);
			std::string entry(file.substr(at + 1, next == std::string_view::npos ? next : next - at - 1));
			if (next == std::string_view::npos)
				entry += file.substr(0, first);
			all.push_back(entry);
			at = next;
		}
	}
	std::vector<std::string> out;
	for (std::string &e : all) {
		std::erase(e, '\0');
		if (kept(e))
			out.push_back(e);
	}
	return out;
}

// Whether a line, its line end left out, is a "%" and then spaces, tabs
// and CR alone.
bool separates(std::string_view line)
{
	return line.starts_with('%') && line.find_first_not_of(" \t\r", 1) == std::string_view::npos;
}

// The entries a file of "%" lines holds: the lines between separators,
// each with its line end. A byte order mark and zero bytes are left out,
// then the entries left empty or blank, and those holding a "#".
// Counts the separators in percents.
std::vector<std::string> percententries(std::string_view file, std::int64_t &percents)
{
	if (file.starts_with("\xef\xbb\xbf"))
		file.remove_prefix(3);
	std::vector<std::string> all(1);
	percents = 0;
	while (!file.empty()) {
		std::size_t end = std::min(file.find('\n'), file.size());
		std::string_view line = file.substr(0, end);
		if (separates(line)) {
			++percents;
			all.emplace_back();
		} else {
			all.back() += file.substr(0, std::min(end + 1, file.size()));
		}
		file.remove_prefix(std::min(end + 1, file.size()));
	}
	std::vector<std::string> out;
	for (std::string &e : all) {
		std::erase(e, '\0');
		if (kept(e) && e.find('#') == std::string::npos)
			out.push_back(e);
	}
	return out;
}

// Whether out is in with at most a line end added.
bool sameentry(const std::string &in, const std::string &out)
{
	return out == in || out == in + "\n" || out == in + "\r\n";
}

// The entries of the fixed text, which begins with "#" and holds a "#"
// only at the start of each.
std::vector<std::string> fixedentries(const std::string &out)
{
	if (!out.empty() && out[0] != '#')
		abort();
	std::vector<std::string> all;
	for (std::size_t at = 0; at < out.size();) {
		std::size_t next = std::min(out.find('#', at + 1), out.size());
		all.push_back(out.substr(at + 1, next - at - 1));
		at = next;
	}
	return all;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	runs = fuzzseeds();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	std::string_view file(reinterpret_cast<const char *>(data), size);
	auto length = static_cast<std::int64_t>(size);
	// A file of "#" where the input's length is even, of "%" lines
	// (--from-percent) where it is odd: one layout an input, both across
	// inputs.
	bool frompercent = size % 2 == 1;
	Memfile m{file};
	Fixed x;
	if (fix(memreader(m), length, frompercent, x, runs, memscratch))
		abort();
	int ends = std::max(status(x.notes), status(x.written));
	std::string out(static_cast<std::size_t>(x.length), '\0');
	if (x.length > 0 && readat(x.scratch.fd, 0, out) != x.length)
		abort();
	// The warnings it gives of what it wrote, each with its line and
	// numbers, are those the rules give for the fixed text; warned
	// when they give it any, which the check would end with 1 for.
	bool warned = false;
	if (!out.empty()) {
		auto expected = figures(out, runs, ringruns(out));
		for (std::size_t k = 0; k < kindcount; ++k) {
			if (messages[k].level == Level::note)
				expected[k].clear();
			warned = warned || !expected[k].empty();
		}
		if (!samefigures(x.written, expected))
			abort();
	}
	// One of its reads, chosen by the file, made to fail: the first
	// pass, the second or the start read again for the last entry.
	if (m.reads > 0) {
		Failing failing{{file}, 1 + (size > 0 ? data[size / 2] : 0) % m.reads};
		Fixed y;
		if (fix({readfailing, &failing}, length, frompercent, y, runs, memscratch).kind !=
		    Kind::cannotread)
			abort();
	}
	std::int64_t percents = 0;
	std::vector<std::string> in =
	        frompercent ? percententries(file, percents) : hashentries(file);
	if (!frompercent) {
		percententries(file, percents);
		// Refused, as a file of "%" lines, without --from-percent.
		bool refused = percents > 0 && std::count(file.begin(), file.end(), '#') <= 1;
		if (refused != (x.notes.total[ordinal(Kind::percentfile)] > 0) ||
		    (refused && figure(x.notes.listed[ordinal(Kind::percentfile)][0]).numbers !=
		                        std::vector<std::int64_t>{percents, true}))
			abort();
		if (refused) {
			if (!out.empty() || ends != 1)
				abort();
			return 0;
		}
		// Each "#" inside a line it keeps is said where the check
		// would name it.
		bool inside = false;
		for (std::size_t at = file.find('#', 1); at != std::string_view::npos && !inside;
		     at = file.find('#', at + 1))
			inside = file[at - 1] != '\n' && file[at - 1] != '#';
		std::vector<Figure> slips;
		if (inside)
			slips = figures(file, 1, ringruns(file))[ordinal(Kind::midline)];
		for (Figure &slip : slips)
			slip.numbers = {true};
		if (x.notes.total[ordinal(Kind::midline)] != static_cast<std::int64_t>(slips.size()))
			abort();
		for (std::size_t i = 0; i < x.notes.listed[ordinal(Kind::midline)].size(); ++i)
			if (figure(x.notes.listed[ordinal(Kind::midline)][i]) != slips[i])
				abort();
	}
	// Nothing written ends with 1; what is written ends with 0 only
	// where the check would pass it.
	if ((out.empty() && ends != 1) || (!out.empty() && ends == 0 && warned))
		abort();
	std::vector<std::string> got = fixedentries(out);
	if (got.size() != in.size())
		abort();
	for (std::size_t i = 0; i < in.size(); ++i)
		if (!sameentry(in[i], got[i]))
			abort();
	return 0;
}
