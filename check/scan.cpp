// SPDX-License-Identifier: ISC
#include "scan.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform.h"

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
		auto want = static_cast<std::size_t>(std::min<std::int64_t>(length - at, static_cast<std::int64_t>(chunk.size())));
		long got = readat(handle, at, std::span(chunk).first(want));
		if (got < 0)
			return "cannot read at byte " + std::to_string(at) + ": " + std::strerror(errno);
		if (got == 0)
			return "ends at byte " + std::to_string(at) + " of the " + std::to_string(length) +
			       " it had: it changed while being checked";
		std::string_view bytes(chunk.data(), static_cast<std::size_t>(got));
		if (at == 0 && bytes.starts_with("\xef\xbb\xbf"))
			layout.bom = true;
		std::size_t from = 0;
		for (std::size_t i = 0; i < bytes.size(); ++i) {
			char c = bytes[i];
			std::int64_t offset = at + static_cast<std::int64_t>(i);
			if (c == '#') {
				if (text && i > from)
					text(bytes.substr(from, i - from));
				from = i + 1;
				entry.endline = line;
				take(entry);
				++layout.hashes;
				entry = Entry();
				entry.hash = offset;
				entry.line = entry.endline = line;
				// Right after a "#" it closes an empty entry, a slip of its own.
				entry.midline = previous != '\n' && previous != '#';
				layout.midlines += entry.midline ? 1 : 0;
			} else {
				++entry.bytes;
				entry.last = c;
				if (entry.start.size() < startsize)
					entry.start += c;
				if (c == '\0' && entry.zero < 0) {
					entry.zero = offset;
					entry.zeroline = line;
				}
			}
			if (c == '\n') {
				++line;
				++layout.lf;
				layout.crlf += previous == '\r' ? 1 : 0;
				layout.percents += percent > 0 ? 1 : 0;
				percent = 0;
			} else if (c == '%' && previous == '\n') {
				percent = 1;
			} else {
				percent = c == '\r' && percent == 1 ? 2 : -1;
			}
			previous = c;
		}
		if (text && bytes.size() > from)
			text(bytes.substr(from));
		at += got;
	}
	layout.percents += percent > 0 ? 1 : 0;
	entry.endline = line;
	take(entry);
	return "";
}
