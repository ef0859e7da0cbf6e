// SPDX-License-Identifier: ISC
// adagifer-check: shows the author of a data file what the picker makes of
// it. Every run is one of 65536 seeds, so it runs the picker's own draw,
// window and cut for each of them and counts what each entry gets.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "entry.h"
#include "offset.h"
#include "platform.h"

constexpr int seeds = 65536;
// No run starts at or past this byte: the largest offset is 32767^2 - 1.
constexpr std::int64_t reach = std::int64_t{32767} * 32767;
// Warnings of one kind past this many are counted, not listed.
constexpr int listed = 10;

static const char usage[] =
	"usage: adagifer-check [--table] [--quiet] FILE...\n"
	"Shows what adagifer makes of each data FILE: for every one of the 65536\n"
	"seeds a run can have, the entry it prints.\n"
	"  --table    one tab-separated row per entry, instead of the summary\n"
	"  --quiet    print only the warnings\n"
	"  --help     show this text\n"
	"  --version  show the version\n"
	"Exit status: 0 no warnings, 1 warnings, 2 a file could not be read.\n";

struct Entry {
	std::int64_t hash;     // offset of the "#" that opens it
	std::int64_t line;     // line of that "#", from 1
	std::int64_t bytes{};  // its length on the ring, to the next "#"
	std::int64_t zero{-1}; // its first zero byte, if any
	std::int64_t zeroline{};
	int seeds{}; // seeds whose window opens with its "#"
	int cut{};   // of those, the runs that print less than all of it
};

struct File {
	const char *path;
	int handle;
	std::int64_t length;
	std::vector<Entry> entries; // in file order; the last one wraps round
	Entry head{0, 1};           // the bytes before the first "#"
	int nothing{};              // seeds whose window holds no "#" before a zero
	int silent{};               // seeds that print nothing at all
	bool show{true}; // whether warnings are printed or only counted
	int warnings{};
};

// Finds every "#", and each entry's line and first zero byte, in one pass.
static bool scan(File &f)
{
	std::vector<char> chunk(1 << 20);
	std::int64_t line = 1;
	for (std::int64_t at = 0; at < f.length;) {
		long got = readat(f.handle, at, chunk);
		if (got <= 0)
			return false;
		std::string_view rest(chunk.data(), static_cast<std::size_t>(got));
		for (;;) {
			std::size_t hash = rest.find('#');
			std::string_view part = rest.substr(0, hash);
			Entry &e = f.entries.empty() ? f.head : f.entries.back();
			std::size_t zero = e.zero < 0 ? part.find('\0') : std::string_view::npos;
			if (zero != std::string_view::npos) {
				e.zero = at + (part.data() - chunk.data()) + static_cast<std::int64_t>(zero);
				e.zeroline = line + std::count(part.begin(), part.begin() + zero, '\n');
			}
			line += std::count(part.begin(), part.end(), '\n');
			if (hash == std::string_view::npos)
				break;
			f.entries.push_back({at + (part.data() - chunk.data()) + static_cast<std::int64_t>(hash), line});
			rest.remove_prefix(hash + 1);
		}
		at += got;
	}
	std::size_t k = f.entries.size();
	for (std::size_t i = 0; i < k; ++i) {
		std::int64_t next = i + 1 < k ? f.entries[i + 1].hash : f.entries[0].hash + f.length;
		f.entries[i].bytes = next - f.entries[i].hash - 1;
	}
	// The wrap-around entry goes on into the head of the file.
	if (k > 0 && f.entries.back().zero < 0) {
		f.entries.back().zero = f.head.zero;
		f.entries.back().zeroline = f.head.zeroline;
	}
	return true;
}

// Runs every seed as the picker runs it, and counts what each prints.
static bool runseeds(File &f)
{
	window buffer{};
	for (int s = 0; s < seeds; ++s) {
		seed(static_cast<std::uint16_t>(s));
		std::int64_t offset = drawoffset(f.length);
		buffer.fill('\0');
		if (fillwindow(f.handle, offset, buffer) < 0)
			return false;
		std::string_view outstring = cutentry(buffer);
		if (outstring.empty())
			++f.silent;
		// The entry is known by the first "#" of the window's text.
		std::size_t first = std::string_view(buffer.data()).find('#');
		if (first == std::string_view::npos) {
			++f.nothing;
			continue;
		}
		std::int64_t hash = (offset + static_cast<std::int64_t>(first)) % f.length;
		auto e = std::lower_bound(f.entries.begin(), f.entries.end(), hash,
		                          [](const Entry &x, std::int64_t h) { return x.hash < h; });
		// A "#" the scan did not see: the file changed under the check.
		if (e == f.entries.end() || e->hash != hash) {
			errno = EIO;
			return false;
		}
		++e->seeds;
		if (static_cast<std::int64_t>(outstring.size()) < e->bytes)
			++e->cut;
	}
	return true;
}

// The first bytes of the entry, read round the ring, with tabs, line ends
// and other control bytes shown as spaces.
static std::string firstbytes(const File &f, const Entry &e, std::size_t most)
{
	auto size = std::min(static_cast<std::size_t>(e.bytes), most);
	std::string text(size, ' ');
	std::int64_t from = e.hash + 1;
	long got = from < f.length ? readat(f.handle, from, text) : 0;
	if (got >= 0 && static_cast<std::size_t>(got) < text.size())
		readat(f.handle, 0, std::span(text).subspan(static_cast<std::size_t>(got)));
	std::replace_if(
		text.begin(), text.end(),
		[](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }, ' ');
	return text;
}

// The entry's first words, for a warning: spaces run together, in quotes.
static std::string words(const File &f, const Entry &e)
{
	std::string text = firstbytes(f, e, 40), out;
	for (char c : text)
		if (c != ' ' || (!out.empty() && out.back() != ' '))
			out += c;
	while (!out.empty() && out.back() == ' ')
		out.pop_back();
	return "\"" + out + (e.bytes > 40 ? "...\"" : "\"");
}

// Counts a warning, and prints it as FILE:LINE: or FILE: where lines do
// not apply.
static void warn(File &f, std::int64_t line, const std::string &message)
{
	++f.warnings;
	if (!f.show)
		return;
	if (line > 0)
		std::printf("%s:%lld: %s\n", f.path, static_cast<long long>(line), message.c_str());
	else
		std::printf("%s: %s\n", f.path, message.c_str());
}

// The entry as a warning names it: by its "#" and its first words.
static std::string named(const File &f, const Entry &e)
{
	return "the entry at byte " + std::to_string(e.hash) + " " + words(f, e);
}

// A count of seeds as odds: "1 in N (P%)", or "never".
static std::string odds(int count)
{
	char text[64];
	if (count == 0)
		return "never";
	double n = static_cast<double>(seeds) / count;
	std::snprintf(text, sizeof text, "1 in %.*f (%.3f%%)", n < 100 ? 1 : 0, n, 100.0 * count / seeds);
	return text;
}

// One line per problem; past a few of one kind, a count of the rest.
static void warnings(File &f)
{
	if (f.length == 0)
		return warn(f, 0, "empty file: every run prints nothing");
	std::size_t k = f.entries.size();
	if (k == 0)
		return warn(f, 0, "no \"#\": every run prints nothing");
	bool begins = f.entries.front().hash == 0, ends = f.entries.back().hash == f.length - 1;
	if (k == 1)
		warn(f, f.entries[0].line, "a single \"#\": every run prints the one entry it opens");
	else if (begins && ends)
		warn(f, 0, "begins and ends with \"#\": the wrap-around entry is empty, so runs "
		           "landing in the last entry print nothing");
	else if (!begins && !ends)
		warn(f, 0, "neither begins nor ends with \"#\": the last entry and the first are "
		           "joined into one wrap-around entry");
	if (f.length > reach)
		warn(f, 0, "longer than " + std::to_string(reach) + " bytes: no run starts past "
		           "that byte, so the file's tail is never reached");

	auto each = [&](const char *rest, auto problem, auto message) {
		int count = 0;
		for (std::size_t i = 0; i < k; ++i)
			if (problem(f.entries[i], i) && ++count <= listed)
				warn(f, f.entries[i].line, message(f.entries[i], i));
		if (count > listed)
			warn(f, 0, "and " + std::to_string(count - listed) + " more " + rest);
	};
	each(
		"empty entries",
		[&](const Entry &e, std::size_t i) {
			bool wrapempty = i == k - 1 && begins && ends;
			return e.bytes == 0 && k > 1 && !wrapempty;
		},
		[&](const Entry &e, std::size_t) { return "empty entry at byte " + std::to_string(e.hash); });
	auto pair = [&](const Entry &e, std::size_t i) {
		return f.entries[(i + k - 1) % k].bytes + 1 + e.bytes;
	};
	each(
		"entries that can be cut",
		[&](const Entry &e, std::size_t i) {
			return k > 1 && pair(e, i) > static_cast<std::int64_t>(windowsize) - 1;
		},
		[&](const Entry &e, std::size_t i) {
			return named(f, e) + " can be printed cut short: with the entry before it, it is " +
			       std::to_string(pair(e, i)) + " bytes, more than 4095";
		});
	each(
		"zero bytes", [](const Entry &e, std::size_t) { return e.zero >= 0; },
		[&](const Entry &e, std::size_t) {
			std::int64_t kept = (e.zero - e.hash - 1 + f.length) % f.length;
			return "zero byte at byte " + std::to_string(e.zero) + " (line " +
			       std::to_string(e.zeroline) + "): " + named(f, e) + " prints at most " +
			       std::to_string(kept) + " of its " + std::to_string(e.bytes) +
			       " bytes, and runs landing after the zero print nothing in place of the "
			       "entry that follows";
		});
	each(
		"entries never printed", [](const Entry &e, std::size_t) { return e.seeds == 0; },
		[&](const Entry &e, std::size_t) {
			return named(f, e) + " is never printed: no seed lands before it";
		});
}

// Size, entries, what the seeds print, and the extremes.
static void summary(File &f)
{
	std::printf("%s: %lld bytes, %zu entries", f.path, static_cast<long long>(f.length),
	            f.entries.size());
	if (f.entries.empty()) {
		std::printf("\n  seeds that print nothing: %d of %d\n", f.silent, seeds);
		return;
	}
	auto [shortest, longest] = std::minmax_element(
		f.entries.begin(), f.entries.end(),
		[](const Entry &a, const Entry &b) { return a.bytes < b.bytes; });
	auto [least, most] = std::minmax_element(
		f.entries.begin(), f.entries.end(),
		[](const Entry &a, const Entry &b) { return a.seeds < b.seeds; });
	auto count = [&](auto pred) { return std::count_if(f.entries.begin(), f.entries.end(), pred); };
	std::printf(" of %lld to %lld bytes\n", static_cast<long long>(shortest->bytes),
	            static_cast<long long>(longest->bytes));
	std::printf("  seeds that print nothing: %d of %d\n", f.silent, seeds);
	std::printf("  entries never printed: %td\n", count([](const Entry &e) { return e.seeds == 0; }));
	std::printf("  entries printed cut short: %td\n", count([](const Entry &e) { return e.cut > 0; }));
	std::printf("  most often printed: line %lld, %s: %s\n", static_cast<long long>(most->line),
	            named(f, *most).c_str(), odds(most->seeds).c_str());
	std::printf("  least often printed: line %lld, %s: %s\n", static_cast<long long>(least->line),
	            named(f, *least).c_str(), odds(least->seeds).c_str());
}

// One tab-separated row per entry, and the seeds that print nothing.
static void table(const File &f)
{
	std::printf("hash\tbytes\tseeds\tcut\tshare\ttext\n");
	for (const Entry &e : f.entries)
		std::printf("%lld\t%lld\t%d\t%d\t%.6f\t%s\n", static_cast<long long>(e.hash),
		            static_cast<long long>(e.bytes), e.seeds, e.cut,
		            static_cast<double>(e.seeds) / seeds, firstbytes(f, e, 40).c_str());
	std::printf("(nothing)\t0\t%d\t0\t%.6f\t\n", f.nothing, static_cast<double>(f.nothing) / seeds);
}

// Checks one file: 0 when clean, 1 with warnings, 2 when it cannot be read.
static int check(const char *path, bool showtable, bool quiet)
{
	File f{.path = path, .handle = openfile(path), .length = 0, .entries = {}};
	const char *why = nullptr;
	if (f.handle >= 0 && (f.length = filesize(f.handle)) < 0)
		why = "not a regular file";
	else if (f.handle < 0 || !scan(f) || !runseeds(f))
		why = std::strerror(errno);
	if (why != nullptr) {
		std::fprintf(stderr, "adagifer-check: %s: %s\n", path, why);
		if (f.handle >= 0)
			closefile(f.handle);
		return 2;
	}
	// With the table the warnings still set the status, unprinted.
	if (showtable)
		table(f);
	else if (!quiet)
		summary(f);
	f.show = !showtable;
	warnings(f);
	closefile(f.handle);
	return f.warnings > 0 ? 1 : 0;
}

int main(int argc, char **argv)
{
	bool showtable = false, quiet = false;
	int i = 1;
	for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
		std::string_view arg = argv[i];
		if (arg == "--") {
			++i;
			break;
		} else if (arg == "--table") {
			showtable = true;
		} else if (arg == "--quiet") {
			quiet = true;
		} else if (arg == "--help") {
			std::fputs(usage, stdout);
			return 0;
		} else if (arg == "--version") {
			std::printf("adagifer-check %s\n", VERSION);
			return 0;
		} else {
			std::fprintf(stderr, "adagifer-check: unknown option %s\n%s", argv[i], usage);
			return 2;
		}
	}
	if (i == argc || (showtable && quiet)) {
		std::fputs(usage, stderr);
		return 2;
	}
	int status = 0;
	for (; i < argc; ++i)
		status = std::max(status, check(argv[i], showtable, quiet));
	return std::fflush(stdout) == 0 && !std::ferror(stdout) ? status : 2;
}
