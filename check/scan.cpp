// SPDX-License-Identifier: ISC
#include "scan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform.h"

std::string_view opening(const Entry &e)
{
	return {e.start.data(), e.startlen};
}

void addopening(Entry &e, std::string_view text)
{
	std::size_t n = std::min(text.size(), startsize - e.startlen);
	std::copy_n(text.data(), n, e.start.data() + e.startlen);
	e.startlen += n;
}

bool slips(const Layout &layout)
{
	return layout.midlines * 2 < layout.hashes;
}

bool percentline(std::string_view line)
{
	return line.starts_with('%') &&
	       line.find_first_not_of(" \t\r", 1) == std::string_view::npos;
}

std::string scan(int handle, std::int64_t length, Layout &layout,
                 const std::function<void(const Entry &, std::int64_t)> &take,
                 const std::function<void(std::string_view)> &text)
{
	std::vector<char> chunk(1 << 16);
	Entry entry;
	std::int64_t line = 1, index = 0;
	char previous = '\n';
	// 1 while the line so far is a "%" and blanks, 0 at its start, -1 when
	// it is no such line.
	int percent = 0;
	for (std::int64_t at = 0; at < length;) {
		auto want = static_cast<std::size_t>(std::min<std::int64_t>(
		        length - at, static_cast<std::int64_t>(chunk.size())));
		long got = readat(handle, at, std::span(chunk).first(want));
		if (got < 0)
			return "at byte " + std::to_string(at) + ": " + std::strerror(errno);
		if (got == 0)
			return "it ends at byte " + std::to_string(at) + " of the " +
			       std::to_string(length) + " it had";
		std::string_view bytes(chunk.data(), static_cast<std::size_t>(got));
		std::size_t i = 0, from = 0;
		if (at == 0 && bytes.starts_with(bom)) {
			layout.bom = true;
			entry.bytes = static_cast<std::int64_t>(bom.size());
			entry.last = bom.back();
			addopening(entry, bom);
			i = bom.size();
		}
		std::size_t hash = bytes.find('#', i), end = bytes.find('\n', i);
		while (i < bytes.size()) {
			// The bytes before the next "#" or line end, in one go.
			std::size_t j = std::min({hash, end, bytes.size()});
			if (j > i) {
				std::string_view run = bytes.substr(i, j - i);
				if (entry.zero < 0) {
					std::size_t zero = run.find('\0');
					if (zero != std::string_view::npos) {
						entry.zero = at + static_cast<std::int64_t>(i + zero);
						entry.zeroline = line;
					}
				}
				entry.bytes += static_cast<std::int64_t>(run.size());
				entry.last = run.back();
				if (entry.startlen < startsize)
					addopening(entry, run);
				if (percent == 0)
					percent = percentline(run) ? 1 : -1;
				else if (percent == 1 && run.find_first_not_of(" \t\r") != std::string_view::npos)
					percent = -1;
				previous = run.back();
			}
			if (j == bytes.size())
				break;
			std::int64_t offset = at + static_cast<std::int64_t>(j);
			if (j == hash) {
				if (text && j > from)
					text(bytes.substr(from, j - from));
				from = j + 1;
				take(entry, index);
				++index;
				++layout.hashes;
				// Right after a "#" it closes an empty entry, a slip of its own.
				bool inside = previous != '\n' && previous != '#';
				// Field by field: its first bytes need no clearing.
				entry.hash = offset;
				entry.line = line;
				entry.bytes = 0;
				entry.zero = -1;
				entry.zeroline = 0;
				entry.midline = inside;
				entry.last = '\0';
				entry.startlen = 0;
				layout.midlines += inside ? 1 : 0;
				percent = -1;
				previous = '#';
				// A run of "#" is the worst case: every byte an entry.
				hash = j + 1 < bytes.size() && bytes[j + 1] == '#' ? j + 1
				                                                   : bytes.find('#', j + 1);
			} else {
				++entry.bytes;
				entry.last = '\n';
				if (entry.startlen < startsize)
					addopening(entry, "\n");
				++line;
				++layout.lf;
				layout.crlf += previous == '\r' ? 1 : 0;
				layout.percents += percent > 0 ? 1 : 0;
				percent = 0;
				previous = '\n';
				end = bytes.find('\n', j + 1);
			}
			i = j + 1;
		}
		if (text && bytes.size() > from)
			text(bytes.substr(from));
		at += got;
	}
	layout.percents += percent > 0 ? 1 : 0;
	entry.toend = true;
	take(entry, index);
	return "";
}
