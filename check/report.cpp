// SPDX-License-Identifier: ISC
#include "report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <variant>

#include "entry.h"
#include "offset.h"
#include "system.h"
#include "utf8.h"

namespace
{

std::string held;     // what out has not yet written
Failure outfailure;   // the write standard output refused, if any
bool errlost = false; // whether standard error refused a text
bool ended = false;   // whether endoutput has ended all output

// Writes the first `n` bytes out holds, unless standard output has
// refused a write before, which it then keeps in outfailure.
void writeheld(std::size_t n)
{
	if (!outfailure && n > 0 && !show(1, {held.data(), n}))
		outfailure = {Kind::outputfailed, errno != 0 ? std::strerror(errno) : "", "standard output"};
	held.erase(0, n);
}

// `n` and the word for n of something: `one`, or `many`.
std::string plural(std::int64_t n, const char *one, const char *many)
{
	return std::to_string(n) + " " + (n == 1 ? one : many);
}

// `count` runs as odds: "1 in N (P%)", or "never".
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

// `count` runs as a share of all of them, to a tenth of a percent: a
// share that rounds to 0.0% or 100.0% and is neither is under 0.1% or
// over 99.9%.
std::string percent(std::int64_t count)
{
	char text[32];
	std::snprintf(text, sizeof text, "%.1f%%", 100.0 * static_cast<double>(count) / seeds);
	std::string_view rounded = text;
	if (count > 0 && rounded == "0.0%")
		return "under 0.1%";
	if (count < seeds && rounded == "100.0%")
		return "over 99.9%";
	return text;
}

// The length of the character at the start of `s` where it is one that a
// terminal or a viewer acts on rather than shows, else 0: the C0
// controls and DEL, the C1 controls (U+0080 to U+009F, CSI and NEL among
// them), the line and paragraph separators (U+2028, U+2029) and the
// bidirectional controls (U+202A to U+202E, U+2066 to U+2069), which
// split or reorder what a reader sees.
std::size_t control(std::string_view s)
{
	auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
	std::size_t n = character(s);
	if (n == 1)
		return b(0) < 0x20 || b(0) == 0x7f ? 1 : 0;
	if (n == 2)
		return b(0) == 0xc2 && b(1) < 0xa0 ? 2 : 0;
	bool controls = n == 3 && b(0) == 0xe2 &&
	                ((b(1) == 0x80 && b(2) >= 0xa8 && b(2) <= 0xae) ||
	                 (b(1) == 0x81 && b(2) >= 0xa6 && b(2) <= 0xa9));
	return controls ? 3 : 0;
}

// The byte `c` as \xNN.
std::string escaped(unsigned char c)
{
	char hex[5];
	std::snprintf(hex, sizeof hex, "\\x%02X", c);
	return hex;
}

// The bytes `s` as a person reads them: each control (as control finds
// them) as a space (where `together` is set, none at the start or after a
// space), bytes that are not UTF-8 as \xNN.
std::string shown(std::string_view s, bool together)
{
	std::string text;
	while (!s.empty()) {
		std::size_t n = character(s);
		if (std::size_t c = control(s); c > 0) {
			if (!together || (!text.empty() && text.back() != ' '))
				text += ' ';
			n = c;
		} else if (n > 0) {
			text += s.substr(0, n);
		} else {
			text += escaped(static_cast<unsigned char>(s[0]));
			n = 1;
		}
		s.remove_prefix(n);
	}
	return text;
}

// The first bytes of the entry `e` as a person reads them, as shown
// shows them, with `together`: where the entry goes on past them, a
// character they cut in two is left out whole.
std::string readable(const Entry &e, bool together)
{
	std::string_view s = opening(e);
	if (e.bytes > static_cast<std::int64_t>(s.size()))
		for (std::size_t tail = 0; (tail = cuttail(s)) > 0;)
			s.remove_suffix(tail);
	return shown(s, together);
}

} // namespace

std::string pathshown(std::string_view path)
{
	if (path.empty())
		return "\"\"";
	std::string text;
	while (!path.empty()) {
		std::size_t n = character(path);
		if (n > 0 && control(path) == 0) {
			text += path.substr(0, n);
		} else {
			// Each byte of a control, so that the name can be told and typed.
			for (std::size_t i = 0; i < std::max<std::size_t>(n, 1); ++i)
				text += escaped(static_cast<unsigned char>(path[i]));
			n = std::max<std::size_t>(n, 1);
		}
		path.remove_prefix(n);
	}
	return text;
}

std::string named(const Entry &e)
{
	std::string words = readable(e, true);
	while (!words.empty() && words.back() == ' ')
		words.pop_back();
	bool more = e.bytes > static_cast<std::int64_t>(opening(e).size());
	return "the entry at line " + std::to_string(e.line) + " \"" + words + (more ? "...\"" : "\"");
}

namespace
{

// What the finding `found` says beyond its kind's text, for each kind's
// numbers.
std::string told(const Finding &found, std::monostate)
{
	bool names = found.kind == Kind::noend || found.kind == Kind::blankentry ||
	             found.kind == Kind::neverprinted;
	return names ? named(found.entry) : "";
}

std::string told(const Finding &, const Onehash &n)
{
	if (n.some == 0 && n.nothing == 0)
		return "every run prints the one entry it opens";
	return "of the " + std::to_string(seeds) + " runs, " + std::to_string(n.whole) +
	       " print the one entry it opens whole, " + std::to_string(n.some) +
	       " print only some of it and " + std::to_string(n.nothing) + " print nothing";
}

std::string told(const Finding &, const Bothends &n)
{
	return "so the runs that land in the last entry, " + percent(n.runs) +
	       " of all runs, print nothing; remove the last \"#\"";
}

std::string told(const Finding &, const Pastreach &n)
{
	return "no run starts past byte " + std::to_string(n.last);
}

std::string told(const Finding &, const Percentfile &n)
{
	return std::string("(").append(plural(n.lines, "such line", "such lines")).append("): ") +
	       (n.refused ? "--fix takes it only with --from-percent, which writes it with \"#\""
	                  : "adagifer-check --fix --from-percent FILE writes it with \"#\"");
}

std::string told(const Finding &, const Crlf &n)
{
	return std::to_string(n.crlf) + " of " + plural(n.lf, "line end is", "line ends are") +
	       " CR LF: they are printed as they stand, and on DOS and Windows each arrives "
	       "as CR CR LF; tr -d '\\r' removes them";
}

std::string told(const Finding &found, const Midline &n)
{
	if (n.kept)
		return "kept as the separator it is, so the entry before it ends there";
	return "it starts " + named(found.entry) +
	       " and splits the entry before it there (a \"#\" cannot be part of an "
	       "entry's text)";
}

std::string told(const Finding &found, const Longentry &n)
{
	std::string s = named(found.entry) + " is " + plural(n.bytes, "byte", "bytes") +
	                ", where two neighbours print whole up to " +
	                std::to_string(windowsize - 1) + " together; ";
	if (n.runs == 0)
		s += "no run prints it";
	else if (n.partial == n.runs)
		s += "it is always printed cut short (all " + plural(n.runs, "run", "runs") + ")";
	else
		s += std::to_string(n.partial) + " of the " + plural(n.runs, "run", "runs") +
		     " that print it print it cut short";
	if (n.nothing > 0)
		s += "; " + percent(n.nothing) +
		     " of all runs land in it too far from the next \"#\" and print nothing";
	if (n.afterline > 0) {
		s += "; the entry after it, at line " + std::to_string(n.afterline) + ", is printed " +
		     odds(n.afterruns);
		if (n.afterpartial > 0)
			s += ", cut short in " + std::to_string(n.afterpartial) + " of those runs";
	}
	return s + ": shorten it, or split it with \"#\"";
}

std::string told(const Finding &found, const Zerobyte &n)
{
	return named(found.entry) + " prints at most " + std::to_string(n.printed) + " of its " +
	       plural(n.bytes, "byte", "bytes") +
	       ", and runs landing between its \"#\" and the zero stop at the zero and print "
	       "nothing in place of the entry that follows";
}

// What the finding `found` says beyond its kind's text.
std::string detail(const Finding &found)
{
	return std::visit([&](const auto &n) { return told(found, n); }, found.numbers);
}

} // namespace

void out(std::string_view text)
{
	if (ended)
		return;
	held += text;
	// A character that the buffer's end cuts waits for its rest: no write
	// splits one, which a console given characters would show as two
	// wrong ones.
	if (held.size() >= chunksize)
		writeheld(held.size() - cuttail(held));
}

Failure flushout()
{
	writeheld(held.size());
	return outfailure;
}

void errout(std::string_view text)
{
	if (ended)
		return;
	flushout();
	// A standard error the run was started without refuses every write
	// (EBADF), as its starter asked: only another refusal loses a text.
	if (!show(2, text) && errno != EBADF)
		errlost = true;
}

bool errorslost()
{
	return errlost;
}

void say(std::optional<std::string_view> file, std::int64_t line, Kind kind,
         std::string_view detail, bool toerr, std::int64_t more)
{
	const Message &m = messages[ordinal(kind)];
	std::string s = m.level == Level::error ? "adagifer-check: " : "";
	if (file) {
		s += pathshown(*file);
		if (line > 0)
			s.append(":").append(std::to_string(line));
		s += ": ";
	}
	s.append(m.name).append(": ");
	if (more > 0) {
		s.append("and ").append(std::to_string(more)).append(" more ").append(m.rest);
	} else {
		s += m.text;
		if (*m.text != '\0' && !detail.empty())
			s += ": ";
		s += detail;
	}
	s += "\n";
	if (m.level == Level::error || toerr)
		errout(s);
	else
		out(s);
}

void tell(std::optional<std::string_view> file, const Failure &failed)
{
	// Of standard error itself nothing can be said: it would go there.
	if (!failed || failed.subject == standarderror)
		return;
	if (!failed.subject.empty())
		file = failed.subject;
	say(file, 0, failed.kind, failed.why);
}

void endoutput(std::string_view file, const Failure &failed)
{
	held.clear();
	tell(file, failed);
	ended = true;
}

bool outputended()
{
	return ended;
}

void report(std::string_view file, const Findings &f, bool toerr)
{
	for (std::size_t k = 0; k < kindcount; ++k) {
		auto kind = static_cast<Kind>(k);
		for (const Finding &found : f.listed[k])
			say(file, found.line, kind, detail(found), toerr);
		std::int64_t more = f.total[k] - static_cast<std::int64_t>(f.listed[k].size());
		if (more > 0)
			say(file, 0, kind, "", toerr, more);
	}
}

namespace
{

// The widths a row of the histogram may take, the narrowest first: a row
// spans 1 / parts of the even share, its bounds given to digits places.
struct Width {
	std::int64_t parts;
	int digits;
};
constexpr Width ladder[] = {{10, 2}, {4, 3}, {2, 2}, {1, 1}};

// The most rows the histogram has, and the columns its lines keep
// within: a console's 80, less room for an indent.
constexpr std::int64_t maxrows = 12;
constexpr std::int64_t columns = 72;

// The row, of rows w wide centred on the even share, of an entry printed
// by runs of the seeds among entries: k where its share over the even
// share, runs * entries / seeds, lies from 1 + (k - 1/2) / w.parts up to
// 1 + (k + 1/2) / w.parts.
std::int64_t rowof(std::int64_t runs, std::int64_t entries, const Width &w)
{
	// The quotient as whole + part / seeds, so that no product overflows
	// for a file of any length.
	std::int64_t whole = runs * (entries / seeds), part = runs * (entries % seeds);
	whole += part / seeds;
	part %= seeds;
	return w.parts * (whole - 1) + (2 * w.parts * part + seeds) / (2 * std::int64_t{seeds});
}

// The lower bound of row `k` of rows `w` wide, as times the even share,
// to w.digits places: none below 0, which no share is.
std::string lowerbound(std::int64_t k, const Width &w)
{
	// In thousandths, which every bound is a whole number of.
	std::int64_t at = std::max<std::int64_t>(0, 1000 + (2 * k - 1) * 500 / w.parts);
	std::int64_t scale = w.digits == 1 ? 100 : w.digits == 2 ? 10 : 1;
	char text[48];
	std::snprintf(text, sizeof text, "%lld.%0*lld", static_cast<long long>(at / 1000), w.digits,
	              static_cast<long long>(at % 1000 / scale));
	return text;
}

} // namespace

std::string histogram(const std::vector<std::int64_t> &byseeds, bool blocks)
{
	// The entries, and the runs of the least and the most printed one.
	std::int64_t entries = 0, least = 0, most = 0;
	for (std::size_t n = 0; n < byseeds.size(); ++n) {
		entries += byseeds[n];
		if (n > 0 && byseeds[n] > 0) {
			most = static_cast<std::int64_t>(n);
			least = least == 0 ? most : least;
		}
	}
	struct Row {
		std::string range;
		std::int64_t entries;
	};
	std::vector<Row> rows;
	std::int64_t never = byseeds.empty() ? 0 : byseeds[0];
	if (never > 0)
		rows.push_back({"never printed", never});
	if (most > 0) {
		// The narrowest width whose rows, from the least printed entry's to
		// the most printed one's, are few enough; where none is, the last
		// row of the widest takes every entry from its lower bound on.
		std::int64_t room = maxrows - static_cast<std::int64_t>(rows.size());
		const Width *w = std::begin(ladder);
		while (w + 1 != std::end(ladder) &&
		       rowof(most, entries, *w) - rowof(least, entries, *w) >= room)
			++w;
		std::int64_t first = rowof(least, entries, *w);
		std::int64_t top = rowof(most, entries, *w), last = std::min(top, first + room - 1);
		std::vector<std::int64_t> byrow(static_cast<std::size_t>(last - first + 1));
		for (std::int64_t n = least; n <= most; ++n)
			byrow[static_cast<std::size_t>(std::min(rowof(n, entries, *w), last) - first)] +=
			        byseeds[static_cast<std::size_t>(n)];
		for (std::int64_t k = first; k <= last; ++k) {
			std::string range = lowerbound(k, *w);
			if (k < top && k == last)
				range += " times even or more";
			else
				range.append("-").append(lowerbound(k + 1, *w)).append(" times even");
			rows.push_back({range, byrow[static_cast<std::size_t>(k - first)]});
		}
	}
	std::size_t rangewidth = 0, countwidth = 0;
	std::int64_t largest = 0;
	for (const Row &row : rows) {
		rangewidth = std::max(rangewidth, row.range.size());
		countwidth = std::max(countwidth, std::to_string(row.entries).size());
		largest = std::max(largest, row.entries);
	}
	// The bar of the largest row takes the columns left after the widest
	// range and count, in eighths of a cell with blocks; a row of any
	// entries shows one at least.
	constexpr std::string_view many = "entries";
	auto cells = columns - static_cast<std::int64_t>(4 + rangewidth + 2 + countwidth + 1 +
	                                                many.size() + 2);
	static const char *const eighths[] = {"", "\xe2\x96\x8f", "\xe2\x96\x8e", "\xe2\x96\x8d",
	                                      "\xe2\x96\x8c", "\xe2\x96\x8b", "\xe2\x96\x8a", "\xe2\x96\x89"};
	std::string s = "  entries by share of runs, against the even share of 1 in " +
	                std::to_string(entries) + ":\n";
	for (const Row &row : rows) {
		std::string number = std::to_string(row.entries);
		s.append("    ").append(row.range).append(rangewidth - row.range.size(), ' ');
		s.append("  ").append(countwidth - number.size(), ' ').append(number).append(" ");
		if (row.entries == 0) {
			s.append(many).append("\n");
			continue;
		}
		std::string_view word = row.entries == 1 ? "entry" : many;
		s.append(word).append(many.size() - word.size() + 2, ' ');
		std::int64_t parts = blocks ? 8 : 1;
		std::int64_t length =
		        std::max<std::int64_t>(1, (2 * row.entries * cells * parts + largest) / (2 * largest));
		for (std::int64_t i = 0; i < length / parts; ++i)
			s += blocks ? "\xe2\x96\x88" : "#";
		if (blocks)
			s += eighths[length % parts];
		s += "\n";
	}
	return s;
}

void summary(std::string_view file, const Counts &c, const Findings &f)
{
	std::string s = pathshown(file);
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
			s += "  most often printed: " + named(c.most.e) + ": " + odds(c.most.runs) + "\n";
			s += "  least often printed: " + named(c.least.e) + ": " + odds(c.least.runs) +
			     "\n";
		}
		s += histogram(f.byseeds, showsblocks(1));
	}
	out(s);
}

// The column of `file` in a row, where there is one: its name as every
// message shows it, so that the row stays one line of its columns.
static std::string filecolumn(std::string_view file)
{
	return file.empty() ? std::string() : pathshown(file) + "\t";
}

void tablehead(bool withfile)
{
	if (withfile)
		out("file\t");
	out("hash\tbytes\tseeds\tcut\tshare\ttext\n");
}

void tablerow(std::string_view file, const Counted &counted)
{
	char row[128];
	std::snprintf(row, sizeof row, "%lld\t%lld\t%d\t%d\t%.6f\t",
	              static_cast<long long>(counted.e.hashat),
	              static_cast<long long>(counted.e.bytes), counted.runs, counted.partial,
	              static_cast<double>(counted.runs) / seeds);
	// Given to out whole: memory refused on the way leaves no part of a
	// row for the next file's rows to go on from.
	out(filecolumn(file) + row + readable(counted.e, false) + "\n");
}

void tableend(std::string_view file, const Counts &c)
{
	char row[64];
	// The runs that print after no entry's "#": those that find none, and
	// those that find one with nothing after it in their window.
	int runs = c.nohash + c.hashonly;
	std::snprintf(row, sizeof row, "(no #)\t0\t%d\t0\t%.6f\t\n", runs,
	              static_cast<double>(runs) / seeds);
	out(filecolumn(file) + row);
}
