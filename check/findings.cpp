// SPDX-License-Identifier: ISC
#include "findings.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

#include "entry.h"
#include "offset.h"
#include "utf8.h"

Finding finding(Kind kind, std::int64_t line, std::string name, std::array<std::int64_t, 7> n)
{
	return {kind, line, std::move(name), n};
}

bool keep(Findings &f, Kind kind)
{
	return ++f.total[kind] <= static_cast<std::int64_t>(listed);
}

void add(Findings &f, const Finding &x)
{
	if (keep(f, x.kind))
		f.listed[x.kind].push_back(x);
}

// The entry's first words: control bytes as spaces, spaces run together,
// bytes that are not UTF-8 as \xNN, in quotes; cut at a character's end.
static std::string words(const Entry &e)
{
	std::string out;
	std::string_view s = opening(e);
	bool more = e.bytes > static_cast<std::int64_t>(s.size());
	// A sequence the first bytes cut in two is left out whole.
	for (std::size_t tail = 0; more && (tail = cuttail(s)) > 0;)
		s.remove_suffix(tail);
	while (!s.empty()) {
		auto c = static_cast<unsigned char>(s[0]);
		std::size_t n = character(s);
		if (c < 0x20 || c == 0x7f) {
			if (!out.empty() && out.back() != ' ')
				out += ' ';
		} else if (n > 0) {
			out += s.substr(0, n);
		} else {
			char hex[5];
			std::snprintf(hex, sizeof hex, "\\x%02X", c);
			out += hex;
			n = 1;
		}
		s.remove_prefix(n);
	}
	while (!out.empty() && out.back() == ' ')
		out.pop_back();
	return "\"" + out + (more ? "...\"" : "\"");
}

std::string named(const Entry &e)
{
	return "the entry at line " + std::to_string(e.line) + " " + words(e);
}

// The entry as its neighbours see it.
static Near near(const Counted &x)
{
	return {x.e.hash, x.e.line, x.e.bytes, x.seeds, x.cut};
}

// Names x when, with a neighbour, it is too long for the window and the
// longer of the two, with what it does to the runs: those it cuts, those
// that print nothing, and the entry after it, which comes up more often.
static void judge(Findings &f, const Counts &c, const Near &before, const Counted &x,
                  const Near &after)
{
	auto toolong = [](std::int64_t a, std::int64_t b) {
		return a + 1 + b > static_cast<std::int64_t>(windowsize) - 1;
	};
	std::int64_t bytes = x.e.bytes;
	if (!(toolong(before.bytes, bytes) && bytes > before.bytes) &&
	    !(toolong(bytes, after.bytes) && bytes >= after.bytes))
		return;
	if (!keep(f, longentry))
		return;
	auto [runs, nothing] = landing(c, x.e);
	Finding y = finding(longentry, x.e.line, named(x.e), {bytes, x.seeds, x.cut, nothing});
	// In a file of one "#" the entry after it is itself.
	if (runs > 0 && after.seeds > 0 && after.hash != x.e.hash) {
		y.n[4] = after.line;
		y.n[5] = after.seeds;
		y.n[6] = after.cut;
	}
	f.listed[longentry].push_back(y);
}

// Only an entry of at least this many bytes can be the longer of two
// neighbours too long for the window together.
constexpr std::int64_t halfwindow = windowsize / 2;

// Keeps a finding of kind about the entry, its first few of a kind
// listed: out of the way of the path every entry takes.
[[gnu::noinline]] static void list(Findings &f, Kind kind, std::int64_t line, const Entry &e,
                                   std::array<std::int64_t, 7> n = {})
{
	// "#" inside lines wait until the whole file shows whether they are slips.
	Finding x = finding(kind, line, kind == emptyentry ? "" : named(e), n);
	if (kind == midline)
		f.midlines.push_back(x);
	else
		f.listed[kind].push_back(x);
}

// The rest of the long-entry rule's bookkeeping, for the entries that
// are not on the busiest path.
[[gnu::noinline]] static void ring(Findings &f, const Counts &c, const Counted &x)
{
	Near here = near(x);
	if (!x.wrap) {
		if (x.index == 1)
			f.first = x;
		if (x.index == 2)
			f.second = x;
		if (x.index > 2 && f.previous.bytes >= halfwindow)
			judge(f, c, f.before, f.longest, here);
		if (x.e.bytes >= halfwindow)
			f.longest = x;
		f.before = f.previous;
		f.previous = here;
		return;
	}
	std::int64_t hashes = c.layout.hashes;
	if (hashes == 1) {
		judge(f, c, here, x, here);
		return;
	}
	if (hashes > 2 && f.previous.bytes >= halfwindow)
		judge(f, c, f.before, f.longest, here);
	judge(f, c, f.previous, x, near(f.first));
	judge(f, c, here, f.first, hashes > 2 ? near(f.second) : here);
}

void judgeentry(Findings &f, const Counts &c, const Counted &x)
{
	const Entry &e = x.e;
	// A file that begins and ends with "#" has an empty wrap-around entry,
	// which both-ends is about; a lone "#" is no such file.
	bool bothended = x.wrap && c.layout.hashes > 1 && c.head.bytes == 0 && e.bytes == 0;
	if (e.midline && ++f.allmidlines <= static_cast<std::int64_t>(listed))
		list(f, midline, e.line, e);
	if (e.bytes == 0 && !bothended) {
		if (keep(f, emptyentry))
			list(f, emptyentry, e.line, e);
	} else if (e.bytes > 0 && e.last != '\n' && e.zero < 0) {
		if (keep(f, noend))
			list(f, noend, e.line, e);
	}
	if (e.zero >= 0 && keep(f, zerobyte))
		list(f, zerobyte, e.zeroline, e, {(e.zero - e.hash - 1 + c.length) % c.length, e.bytes});
	if (x.seeds == 0 && !bothended && keep(f, neverprinted))
		list(f, neverprinted, e.line, e);
	// Most entries, between two short ones, need no more than their size
	// and runs kept.
	if (x.index > 2 && !x.wrap && f.previous.bytes < halfwindow && e.bytes < halfwindow) {
		f.before = f.previous;
		f.previous = {e.hash, e.line, e.bytes, x.seeds, x.cut};
		return;
	}
	ring(f, c, x);
}

void judgefile(Findings &f, const Counts &c)
{
	const Layout &l = c.layout;
	if (c.length == 0) {
		add(f, finding(emptyfile));
		return;
	}
	if (l.hashes == 0)
		add(f, finding(nohash));
	if (l.percents > 0 && l.hashes <= 1)
		add(f, finding(percentfile, 0, "", {l.percents}));
	if (l.bom)
		add(f, finding(byteorder, 1));
	if (l.crlf * 2 > l.lf)
		add(f, finding(crlf, 0, "", {l.crlf, l.lf}));
	if (c.length - 1 > reach)
		add(f, finding(pastreach, 0, "", {reach}));
	if (l.hashes == 1) {
		const Counted &w = c.wrap;
		// Each run is counted once: an empty entry printed whole prints
		// nothing.
		std::int64_t whole = w.e.bytes > 0 ? w.seeds - w.cut : 0;
		add(f, finding(onehash, w.e.line, "", {whole, c.runs - whole - c.nothing, c.nothing}));
	} else if (l.hashes > 1) {
		bool begins = c.head.bytes == 0, ends = c.wrap.e.bytes == c.head.bytes;
		if (begins && ends) {
			// All the runs that land in the last entry print nothing: those
			// too far from its end as well as those that print the empty
			// entry after it.
			Entry last;
			last.hash = f.previous.hash;
			last.bytes = f.previous.bytes;
			add(f, finding(bothends, 0, "", {landing(c, last).first}));
		}
		else if (!begins && !ends)
			add(f, finding(neitherend));
	}
	if (slips(l)) {
		for (const Finding &x : f.midlines)
			f.listed[midline].push_back(x);
		f.total[midline] = f.allmidlines;
	}
}

int status(const Findings &f)
{
	int worst = 0;
	for (std::size_t k = 0; k < kinds; ++k)
		if (f.total[k] > 0)
			worst = std::max(worst, messages[k].level == error     ? 2
			                        : messages[k].level == warning ? 1
			                                                       : 0);
	return worst;
}
