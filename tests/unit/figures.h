// SPDX-License-Identifier: ISC
// The findings of adagifer-check on a file, worked out from the rule of
// each kind as the manual gives it and from the runs of a walk of the
// ring (oracle.h), not as the check does them: the oracle of every
// number a finding carries, and of its line.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "findings.h"
#include "oracle.h"

// A finding as a person reads it: its kind, its line and its numbers, in
// the order the kind's numbers are declared.
struct Figure {
	Kind kind = Kind::none;
	std::int64_t line = 0;
	std::vector<std::int64_t> numbers;
	bool operator==(const Figure &) const = default;
};

// The check's own finding as a Figure.
inline Figure figure(const Finding &found)
{
	struct {
		std::vector<std::int64_t> operator()(std::monostate) { return {}; }
		std::vector<std::int64_t> operator()(const Onehash &n) { return {n.whole, n.some, n.nothing}; }
		std::vector<std::int64_t> operator()(const Bothends &n) { return {n.runs}; }
		std::vector<std::int64_t> operator()(const Percentfile &n) { return {n.lines, n.refused}; }
		std::vector<std::int64_t> operator()(const Crlf &n) { return {n.crlf, n.lf}; }
		std::vector<std::int64_t> operator()(const Pastreach &n) { return {n.last}; }
		std::vector<std::int64_t> operator()(const Midline &n) { return {n.kept}; }
		std::vector<std::int64_t> operator()(const Longentry &n)
		{
			return {n.bytes, n.runs, n.partial, n.nothing, n.afterline, n.afterruns, n.afterpartial};
		}
		std::vector<std::int64_t> operator()(const Zerobyte &n) { return {n.printed, n.bytes}; }
	} numbers;
	return {found.kind, found.line, std::visit(numbers, found.numbers)};
}

// Every finding of the check of a file of up to reach bytes for the
// seeds 0 to runs - 1, given its walk (ringruns), each kind's in the
// order they are printed: entries in file order, the wrap-around entry
// (of the last "#") last, but for long-entry, which names the first entry
// after all the others.
inline std::array<std::vector<Figure>, kindcount> figures(std::string_view file, int runs,
                                                      const std::vector<Ringrun> &walk)
{
	std::array<std::vector<Figure>, kindcount> all;
	auto n = static_cast<std::int64_t>(file.size());
	auto found = [&](Kind kind, std::int64_t line, std::vector<std::int64_t> numbers = {}) {
		all[ordinal(kind)].push_back({kind, line, std::move(numbers)});
	};
	if (n == 0) {
		found(Kind::emptyfile, 0);
		return all;
	}
	auto byte = [&](std::int64_t i) { return file[static_cast<std::size_t>(i)]; };
	// The line of each offset, from 1.
	std::vector<std::int64_t> lineat(file.size());
	for (std::int64_t i = 0, line = 1; i < n; line += byte(i) == '\n', ++i)
		lineat[static_cast<std::size_t>(i)] = line;
	auto lineof = [&](std::int64_t offset) { return lineat[static_cast<std::size_t>(offset)]; };
	const Ring lengths = ringof(file);
	const std::vector<std::int64_t> &hashes = lengths.hashes, &bytes = lengths.bytes;
	auto k = static_cast<std::int64_t>(hashes.size());
	auto hashat = [&](std::int64_t i) { return hashes[static_cast<std::size_t>((i + k) % k)]; };
	bool hasbom = file.starts_with("\xef\xbb\xbf");

	// Lines of a "%" and blanks, the byte order mark no part of the first;
	// line ends, and those after a CR.
	std::int64_t percents = 0, lf = 0, crlfs = 0;
	for (std::size_t from = hasbom ? 3 : 0;;) {
		std::size_t end = std::min(file.find('\n', from), file.size());
		std::string_view line = file.substr(from, end - from);
		percents += line.starts_with('%') && line.find_first_not_of(" \t\r", 1) == std::string_view::npos;
		if (end == file.size())
			break;
		++lf;
		crlfs += end > 0 && file[end - 1] == '\r';
		from = end + 1;
	}
	bool begins = file.front() == '#', ends = file.back() == '#';

	// What each seed's run does, and each "#"'s runs and cut runs.
	std::vector<std::int64_t> offsets;
	std::vector<int> seedsof(file.size()), cutof(file.size());
	int nothing = 0;
	for (int s = 0; s < runs; ++s) {
		std::int64_t o = drawnoffset(static_cast<std::uint16_t>(s), n);
		offsets.push_back(o);
		Ringrun r = walk[static_cast<std::size_t>(o)];
		nothing += r.printed == 0;
		if (r.hashat < 0)
			continue;
		auto i = std::lower_bound(hashes.begin(), hashes.end(), r.hashat) - hashes.begin();
		auto a = bytes[static_cast<std::size_t>(i)];
		// A run that prints none of an entry's bytes prints nothing, not
		// the entry: only an empty entry is printed whole by printing none.
		if (r.printed == 0 && a > 0)
			continue;
		++seedsof[static_cast<std::size_t>(r.hashat)];
		cutof[static_cast<std::size_t>(r.hashat)] += static_cast<std::int64_t>(r.printed) < a;
	}
	// The runs that start after the "#" at from, up to and on the "#" at
	// to, round the ring (all of it where the two are one); of those only
	// the runs that print nothing where nothing is set.
	auto landing = [&](std::int64_t from, std::int64_t to, bool onlynothing) {
		std::int64_t span = (to - from + n) % n, count = 0;
		for (std::int64_t o : offsets) {
			std::int64_t d = (o - from + n) % n;
			count += (d > 0 ? d : n) <= (span > 0 ? span : n) &&
			         (!onlynothing || walk[static_cast<std::size_t>(o)].printed == 0);
		}
		return count;
	};

	if (k == 0)
		found(Kind::nohash, 0);
	if (percents > 0 && k <= 1)
		found(Kind::percentfile, 0, {percents, false});
	if (hasbom)
		found(Kind::byteorder, 1);
	if (crlfs * 2 > lf)
		found(Kind::crlf, 0, {crlfs, lf});
	if (n - 1 > reach)
		found(Kind::pastreach, 0, {reach});
	if (k == 1) {
		std::int64_t whole = 0, some = 0;
		for (std::int64_t o : offsets) {
			auto printed = static_cast<std::int64_t>(walk[static_cast<std::size_t>(o)].printed);
			whole += printed > 0 && printed == bytes[0];
			some += printed > 0 && printed < bytes[0];
		}
		found(Kind::onehash, lineof(hashat(0)), {whole, some, nothing});
	} else if (k > 1 && begins && ends) {
		found(Kind::bothends, 0, {landing(hashat(k - 2), hashat(k - 1), false)});
	} else if (k > 1 && !begins && !ends) {
		found(Kind::neitherend, 0);
	}

	// A "#" inside a line is one whose byte before is neither a line end
	// nor a "#" nor the byte order mark, and counts where most "#" start
	// lines.
	auto inside = [&](std::int64_t h) {
		return h > 0 && !(hasbom && h == 3) && byte(h - 1) != '\n' && byte(h - 1) != '#';
	};
	std::int64_t midlines = std::count_if(hashes.begin(), hashes.end(), inside);
	std::string twice = std::string(file) + std::string(file);
	std::vector<Figure> longs;
	bool firstlong = false;
	for (std::int64_t i = 0; i < k; ++i) {
		std::int64_t h = hashat(i), a = bytes[static_cast<std::size_t>(i)];
		std::int64_t line = lineof(h);
		auto ring = std::string_view(twice).substr(static_cast<std::size_t>(h + 1),
		                                           static_cast<std::size_t>(a));
		bool bothended = i == k - 1 && k > 1 && begins && a == 0;
		if (inside(h) && midlines * 2 < k)
			found(Kind::midline, line, {false});
		std::size_t zero = ring.find('\0');
		bool haszero = zero != std::string_view::npos;
		if (a == 0 && !bothended)
			found(Kind::emptyentry, line);
		else if (a > 0 && !haszero && ring.find_first_not_of(" \t\r\n") == std::string_view::npos)
			found(Kind::blankentry, line);
		else if (a > 0 && ring.back() != '\n' && !haszero)
			found(Kind::noend, line);
		// The most a run prints of it: the run that starts on its "#".
		if (haszero)
			found(Kind::zerobyte, lineof((h + 1 + static_cast<std::int64_t>(zero)) % n),
			      {static_cast<std::int64_t>(walk[static_cast<std::size_t>(h)].printed), a});
		int printing = seedsof[static_cast<std::size_t>(h)];
		if (printing == 0 && !bothended)
			found(Kind::neverprinted, line);
		// Long: with a neighbour, more than a window of 4096 bytes shows
		// whole from the first's first byte on, and the longer of the two.
		std::int64_t before = bytes[static_cast<std::size_t>((i + k - 1) % k)];
		std::int64_t next = hashat(i + 1), after = bytes[static_cast<std::size_t>((i + 1) % k)];
		if (!((before + a >= 4096 && a > before) || (a + after >= 4096 && a >= after)))
			continue;
		std::vector<std::int64_t> numbers{a, printing, cutof[static_cast<std::size_t>(h)],
		                                  landing(h, next, true), 0, 0, 0};
		int afterseeds = seedsof[static_cast<std::size_t>(next)];
		if (landing(h, next, false) > 0 && afterseeds > 0 && next != h)
			numbers = {numbers[0], numbers[1], numbers[2], numbers[3], lineof(next), afterseeds,
			           cutof[static_cast<std::size_t>(next)]};
		longs.push_back({Kind::longentry, line, numbers});
		firstlong = firstlong || i == 0;
	}
	// long-entry names the first entry after the others.
	if (firstlong)
		std::rotate(longs.begin(), longs.begin() + 1, longs.end());
	all[ordinal(Kind::longentry)] = longs;
	return all;
}

// Whether the findings are those the rules give: each kind's count, and
// each listed finding's line and numbers, in order.
inline bool samefigures(const Findings &f, const std::array<std::vector<Figure>, kindcount> &expected)
{
	for (std::size_t k = 0; k < kindcount; ++k) {
		if (f.total[k] != static_cast<std::int64_t>(expected[k].size()))
			return false;
		for (std::size_t i = 0; i < f.listed[k].size(); ++i)
			if (figure(f.listed[k][i]) != expected[k][i])
				return false;
	}
	return true;
}
