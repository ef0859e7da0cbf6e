// SPDX-License-Identifier: ISC
#include "report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "offset.h"
#include "system.h"
#include "utf8.h"

namespace
{

std::string held;         // what out has not yet written
bool outfailed = false;   // standard output refused a write
int outerrno = 0;         // and why

// Writes the first n bytes out holds, unless standard output has refused
// a write before.
bool writeheld(std::size_t n)
{
	if (!outfailed && n > 0 && !writeall(1, {held.data(), n})) {
		outfailed = true;
		outerrno = errno;
	}
	held.erase(0, n);
	errno = outerrno;
	return !outfailed;
}

// n and the word for n of something.
std::string plural(std::int64_t n, const char *one, const char *many)
{
	return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A count of runs as odds: "1 in N (P%)", or "never".
std::string odds(std::int64_t count)
{
	char text[64];
	if (count == 0)
		return "never";
	double n = static_cast<double>(seeds) / static_cast<double>(count);
	std::snprintf(text, sizeof text, "1 in %.*f (%.3f%%)", n < 100 ? 1 : 0, n,
	              100.0 * static_cast<double>(count) / seeds);
	return text;
}

// A count of runs as a share of all of them, to a tenth of a percent.
std::string percent(std::int64_t count)
{
	char text[32];
	std::snprintf(text, sizeof text, "%.1f%%", 100.0 * static_cast<double>(count) / seeds);
	return text;
}

// What a finding says beyond its kind's text, from its numbers.
std::string detail(const Finding &x)
{
	const auto &n = x.n;
	switch (x.kind) {
	case onehash:
		if (n[1] == 0 && n[2] == 0)
			return "every run prints the one entry it opens";
		return "of the " + std::to_string(seeds) + " runs, " + std::to_string(n[0]) +
		       " print the one entry it opens whole, " + std::to_string(n[1]) +
		       " print only some of it and " + std::to_string(n[2]) + " print nothing";
	case bothends:
		return "so the runs that land in the last entry, " + percent(n[0]) +
		       " of all runs, print nothing; remove the last \"#\"";
	case pastreach:
		return "no run starts past byte " + std::to_string(n[0]);
	case percentfile:
		return std::string("(").append(plural(n[0], "such line", "such lines")).append("): ") +
		       (n[1] != 0 ? "--fix takes it only with --from-percent, which writes it with \"#\""
		                  : "adagifer-check --fix --from-percent FILE writes it with \"#\"");
	case crlf:
		return std::to_string(n[0]) + " of " + plural(n[1], "line end is", "line ends are") +
		       " CR LF: they are printed as they stand, and on DOS and Windows each arrives "
		       "as CR CR LF; tr -d '\\r' removes them";
	case midline:
		if (n[0] != 0)
			return "kept as the separator it is, so the entry before it ends there";
		return "it starts " + x.name +
		       " and splits the entry before it there (a \"#\" cannot be part of an "
		       "entry's text)";
	case noend:
	case neverprinted:
		return x.name;
	case longentry: {
		std::string s = x.name + " is " + plural(n[0], "byte", "bytes") + "; ";
		if (n[1] == 0)
			s += "no run prints it";
		else if (n[2] == n[1])
			s += "it is always printed cut short (all " + plural(n[1], "run", "runs") + ")";
		else
			s += std::to_string(n[2]) + " of the " + plural(n[1], "run", "runs") +
			     " that print it print it cut short";
		if (n[3] > 0)
			s += "; " + percent(n[3]) +
			     " of all runs land in it too far from the next \"#\" and print nothing";
		if (n[4] > 0) {
			s += "; the entry after it, at line " + std::to_string(n[4]) + ", is printed " +
			     odds(n[5]);
			if (n[6] > 0)
				s += ", cut short in " + std::to_string(n[6]) + " of those runs";
		}
		return s + ": shorten it, or split it with \"#\"";
	}
	case zerobyte:
		return x.name + " prints at most " + std::to_string(n[0]) + " of its " +
		       plural(n[1], "byte", "bytes") +
		       ", and runs landing after the zero print nothing in place of the entry that "
		       "follows";
	default:
		return "";
	}
}

// Prints one line of a message: the single place that lays one out.
void print(std::string_view file, std::int64_t line, Kind kind, std::string_view text, bool toerr)
{
	const Message &m = messages[kind];
	std::string s = m.level == error ? "adagifer-check: " : "";
	if (!file.empty()) {
		s += file;
		if (line > 0)
			s.append(":").append(std::to_string(line));
		s += ": ";
	}
	s.append(m.name).append(": ").append(text).append("\n");
	if (m.level == error || toerr)
		err(s);
	else
		out(s);
}

} // namespace

void out(std::string_view text)
{
	held += text;
	// A character that the buffer's end cuts waits for its rest: no write
	// splits one, which a console given characters would show as two
	// wrong ones.
	if (held.size() >= 1 << 16)
		writeheld(held.size() - cuttail(held));
}

bool flushout()
{
	return writeheld(held.size());
}

void err(std::string_view text)
{
	flushout();
	writeall(2, text);
}

void say(std::string_view file, std::int64_t line, Kind kind, std::string_view detail,
         bool toerr)
{
	std::string text = messages[kind].text;
	if (!text.empty() && !detail.empty())
		text += ": ";
	text += detail;
	print(file, line, kind, text, toerr);
}

void report(std::string_view file, const Findings &f, bool toerr)
{
	for (std::size_t k = 0; k < kinds; ++k) {
		auto kind = static_cast<Kind>(k);
		for (const Finding &x : f.listed[k])
			say(file, x.line, kind, detail(x), toerr);
		std::int64_t more = f.total[k] - static_cast<std::int64_t>(f.listed[k].size());
		if (more > 0)
			print(file, 0, kind, "and " + std::to_string(more) + " more " + messages[k].rest,
			      toerr);
	}
}

void summary(std::string_view file, const Counts &c)
{
	std::string s(file);
	s += ": " + plural(c.length, "byte", "bytes") + ", " +
	     plural(c.entries, "entry", "entries");
	if (c.entries > 0)
		s += " of " + std::to_string(c.shortest.e.bytes) + " to " +
		     std::to_string(c.longest.e.bytes) + " bytes";
	s += "\n  runs that print nothing: " + std::to_string(c.length > 0 ? c.nothing : seeds) +
	     " of " + std::to_string(seeds);
	if (c.nohash > 0)
		s += " (" + std::to_string(c.nohash) + " of them find no \"#\" in their window)";
	s += "\n";
	if (c.entries > 0) {
		s += "  entries never printed: " + std::to_string(c.never) + "\n";
		s += "  entries printed cut short: " + std::to_string(c.cutshort) + "\n";
		if (c.most.e.bytes > 0) {
			s += "  most often printed: " + named(c.most.e) + ": " + odds(c.most.seeds) + "\n";
			s += "  least often printed: " + named(c.least.e) + ": " + odds(c.least.seeds) +
			     "\n";
		}
	}
	out(s);
}

// The file's column of a row, where there is one.
static void filecolumn(std::string_view file)
{
	if (!file.empty()) {
		out(file);
		out("\t");
	}
}

void tablehead(std::string_view file)
{
	if (!file.empty())
		out("file\t");
	out("hash\tbytes\tseeds\tcut\tshare\ttext\n");
}

void tablerow(std::string_view file, const Counted &x)
{
	filecolumn(file);
	std::string text(opening(x.e));
	std::replace_if(
	        text.begin(), text.end(),
	        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }, ' ');
	char row[128];
	std::snprintf(row, sizeof row, "%lld\t%lld\t%d\t%d\t%.6f\t", static_cast<long long>(x.e.hash),
	              static_cast<long long>(x.e.bytes), x.seeds, x.cut,
	              static_cast<double>(x.seeds) / seeds);
	out(row);
	out(text);
	out("\n");
}

void tableend(std::string_view file, const Counts &c)
{
	filecolumn(file);
	char row[64];
	std::snprintf(row, sizeof row, "(no #)\t0\t%d\t0\t%.6f\t\n", c.nohash,
	              static_cast<double>(c.nohash) / seeds);
	out(row);
}
