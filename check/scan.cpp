// SPDX-License-Identifier: ISC
#include "scan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform.h"

bool slips(const Layout &layout)
{
	return layout.midlines * 2 < layout.hashes;
}

std::string scan(int handle, std::int64_t length, Layout &layout,
                 const std::function<void(const Entry &)> &take,
                 const std::function<void(std::string_view)> &text)
{
	std::vector<char> chunk(1 << 16);
	Entry entry;
	std::int64_t line = 1;
	char previous = '\n';
	int percent = 0; // 1 after a "%" that starts a line, 2 after "%\r"
	for (std::int64_t at = 0; at < length;) {
		auto want = static_cast<std::size_t>(std::min<std::int64_t>(
		        length - at, static_cast<std::int64_t>(chunk.size())));
		long got = readat(handle, at, std::span(chunk).first(want));
		if (got < 0)
			return "cannot read at byte " + std::to_string(at) + ": " +
			       std::strerror(errno);
		if (got == 0)
			return "ends at byte " + std::to_string(at) + " of the " +
			       std::to_string(length) + " it had: it changed while being checked";
		std::string_view bytes(chunk.data(), static_cast<std::size_t>(got));
		if (at == 0 && bytes.starts_with("\xef\xbb\xbf"))
			layout.bom = true;
		std::size_t from = 0;
		std::size_t hash = bytes.find('#'), end = bytes.find('\n');
		for (std::size_t i = 0; i < bytes.size();) {
			// The bytes before the next "#" or line end, in one go.
			std::size_t j = std::min({hash, end, bytes.size()});
			std::string_view run = bytes.substr(i, j - i);
			if (!run.empty()) {
				std::size_t zero =
				        entry.zero < 0 ? run.find('\0') : std::string_view::npos;
				if (zero != std::string_view::npos) {
					entry.zero = at + static_cast<std::int64_t>(i + zero);
					entry.zeroline = line;
				}
				entry.bytes += static_cast<std::int64_t>(run.size());
				entry.last = run.back();
				entry.start += run.substr(
				        0, startsize - std::min(startsize, entry.start.size()));
				percent = percent == 0 && (run == "%" || run == "%\r")
				                  ? static_cast<int>(run.size())
				          : percent == 1 && run == "\r" ? 2
				                                        : -1;
				previous = run.back();
			}
			if (j == bytes.size())
				break;
			std::int64_t offset = at + static_cast<std::int64_t>(j);
			if (j == hash) {
				if (text && j > from)
					text(bytes.substr(from, j - from));
				from = j + 1;
				take(entry);
				++layout.hashes;
				entry = Entry();
				entry.hash = offset;
				entry.line = line;
				// Right after a "#" it closes an empty entry, a slip of its own.
				entry.midline = previous != '\n' && previous != '#';
				layout.midlines += entry.midline ? 1 : 0;
				percent = -1;
				previous = '#';
				hash = bytes.find('#', j + 1);
			} else {
				++entry.bytes;
				entry.last = '\n';
				if (entry.start.size() < startsize)
					entry.start += '\n';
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
	take(entry);
	return "";
}
