// SPDX-License-Identifier: ISC
// adagifer-check --fix on any small data file, held to its promise: when
// it ends with 0 the check passes what it wrote, and what it wrote holds
// the file's entries in order, less only a byte order mark, zero bytes
// and empty entries, with only line ends added.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "fix.h"
#include "platform.h"

namespace
{

// The entries a file of "#" holds, worked out from the rules of the data
// file: between each "#" and the next, the last going on into the bytes
// before the first; a file without "#" is one entry. A byte order mark
// and zero bytes are left out, then the entries left empty.
std::vector<std::string> entries(std::string_view file)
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
	std::vector<std::string> kept;
	for (std::string &e : all) {
		e.erase(std::remove(e.begin(), e.end(), '\0'), e.end());
		if (!e.empty())
			kept.push_back(e);
	}
	return kept;
}

// Whether out is in with at most a line end added.
bool sameentry(const std::string &in, const std::string &out)
{
	return out == in || out == in + "\n" || out == in + "\r\n";
}

// The check of the fixed text: its status, as the check would end.
int checked(const Fixed &x)
{
	Counts c;
	Findings f;
	if (!count({readhandle, &x.handle}, x.length, c, [&](const Counted &e) { judgeentry(f, c, e); }))
		abort();
	judgefile(f, c);
	return status(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	int file = memfd_create("data", MFD_CLOEXEC);
	if (file < 0 || write(file, data, size) != static_cast<ssize_t>(size))
		abort();
	std::string_view input(reinterpret_cast<const char *>(data), size);
	for (bool frompercent : {false, true}) {
		Fixed x = fix({readhandle, &file}, static_cast<std::int64_t>(size), frompercent);
		if (x.failed != kinds)
			abort();
		int status = std::max(::status(x.notes), ::status(x.written));
		std::string out(static_cast<std::size_t>(x.length), '\0');
		if (x.length > 0 && readat(x.handle, 0, out) != x.length)
			abort();
		// Nothing written ends with 1; what is written ends with 0 only
		// where the check passes it.
		if ((x.length == 0 && status != 1) || (x.length > 0 && status == 0 && checked(x) != 0))
			abort();
		if (!frompercent && x.handle >= 0) {
			std::vector<std::string> in = entries(input);
			if (in.empty() != out.empty() || (!out.empty() && out[0] != '#'))
				abort();
			std::vector<std::string> written;
			for (std::size_t at = 0; at < out.size();) {
				std::size_t next = std::min(out.find('#', at + 1), out.size());
				written.push_back(out.substr(at + 1, next - at - 1));
				at = next;
			}
			if (written.size() != in.size())
				abort();
			for (std::size_t i = 0; i < in.size(); ++i)
				if (!sameentry(in[i], written[i]))
					abort();
		}
		release(x);
	}
	close(file);
	return 0;
}
