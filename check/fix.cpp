// SPDX-License-Identifier: ISC
#include "fix.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"
#include "scan.h"

namespace
{

// The entry being written: entries are opened by "#" only once they hold
// a byte, so that empty ones are left out, and closed by a line end.
struct Writer {
	std::string_view eol;
	bool open = false;
	char last = '\0';
};

// Writes bytes of the entry, leaving out zero bytes.
void put(Writer &w, std::string_view bytes)
{
	for (char c : bytes) {
		if (c == '\0')
			continue;
		if (!w.open)
			std::fputc('#', stdout);
		w.open = true;
		std::fputc(c, stdout);
		w.last = c;
	}
}

// Ends the entry, with a line end where it has none.
void close(Writer &w)
{
	if (w.open && w.last != '\n')
		std::fwrite(w.eol.data(), 1, w.eol.size(), stdout);
	w.open = false;
}

constexpr std::string_view bom = "\xef\xbb\xbf";

int fail(const char *path, const std::string &why)
{
	std::fprintf(stderr, "adagifer-check: %s: %s\n", path, why.c_str());
	return 2;
}

// Entries separated by "#": the file read twice, once for its layout and
// once to write it.
int fixhashes(const char *path, int handle, std::int64_t length)
{
	Layout layout;
	std::int64_t first = -1;
	std::string why = scan(handle, length, layout, [&](const Entry &e) {
		if (e.hash < 0)
			first = e.bytes;
	});
	if (!why.empty())
		return fail(path, why);
	// CR LF is kept where the file uses it throughout.
	Writer out{layout.lf > 0 && layout.crlf == layout.lf ? "\r\n" : "\n"};
	int status = 0;
	bool inhead = true;
	// Each entry's bytes as they are read; the bytes before the first "#"
	// wait for the last entry, which they end.
	auto bytes = [&](std::string_view text) {
		if (inhead && layout.hashes > 0)
			return;
		if (inhead && layout.bom && text.starts_with(bom))
			text.remove_prefix(bom.size());
		inhead = false;
		put(out, text);
	};
	auto entryend = [&](const Entry &e) {
		if (e.hash < 0 && layout.hashes > 0) {
			inhead = false;
			return;
		}
		if (e.midline && slips(layout)) {
			std::fprintf(stderr,
			             "adagifer-check: %s:%lld: a \"#\" inside a line: kept, so the "
			             "entry before it ends there\n",
			             path, static_cast<long long>(e.line));
			status = 1;
		}
		if (e.hash >= 0 && e.toend && first > 0) {
			std::vector<char> head(static_cast<std::size_t>(first));
			if (readat(handle, 0, head) != first) {
				why = "cannot read its start again";
				return;
			}
			std::string_view text(head.data(), head.size());
			if (layout.bom && text.starts_with(bom))
				text.remove_prefix(bom.size());
			put(out, text);
		}
		close(out);
	};
	Layout again;
	std::string failed = scan(handle, length, again, entryend, bytes);
	if (!failed.empty())
		why = failed;
	if (!why.empty() || again.hashes != layout.hashes)
		return fail(path, why.empty() ? "it changed while being read" : why);
	return status;
}

// Entries separated by lines holding only "%": a "#" cannot be kept in an
// entry, so an entry that holds one is left out, and said so.
int fixpercent(const char *path, int handle, std::int64_t length)
{
	Layout layout;
	std::string entry, line;
	std::int64_t lineno = 1, hashline = 0;
	int status = 0;
	Writer out{"\n"};
	auto endentry = [&] {
		if (hashline > 0) {
			std::fprintf(stderr,
			             "adagifer-check: %s:%lld: a \"#\" in this entry, which \"#\" "
			             "would split: left out\n",
			             path, static_cast<long long>(hashline));
			status = 1;
		} else {
			put(out, entry);
			close(out);
		}
		entry.clear();
		hashline = 0;
	};
	auto feed = [&](std::string_view bytes) {
		for (char c : bytes) {
			line += c;
			if (c == '#' && hashline == 0)
				hashline = lineno;
			if (c != '\n')
				continue;
			if (line == "%\n" || line == "%\r\n")
				endentry();
			else
				entry += line;
			line.clear();
			++lineno;
		}
	};
	// The scan hands over the bytes between "#"; an entry that does not run
	// to the file's end ends at one.
	auto hash = [&](const Entry &e) {
		if (!e.toend)
			feed("#");
	};
	std::string why = scan(handle, length, layout, hash, feed);
	if (!why.empty())
		return fail(path, why);
	if (line == "%" || line == "%\r")
		line.clear();
	entry += line;
	endentry();
	return status;
}

} // namespace

int fixfile(const char *path, bool frompercent)
{
	int handle = openfile(path);
	if (handle < 0)
		return fail(path, std::strerror(errno));
	std::int64_t length = filesize(handle);
	int status = length < 0    ? fail(path, "not a regular file")
	             : frompercent ? fixpercent(path, handle, length)
	                           : fixhashes(path, handle, length);
	closefile(handle);
	return status;
}
