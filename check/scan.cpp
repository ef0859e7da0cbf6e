// SPDX-License-Identifier: ISC
#include "scan.h"

std::string_view opening(const Entry &e)
{
	return {e.start.data(), e.startlen};
}

bool slips(const Layout &layout)
{
	// Strictly under half: 1 of 3 gives 2 < 3, true; 2 of 4 gives 4 < 4, false, as does no "#" at
	// all.
	return layout.midlines * 2 < layout.hashes;
}

bool percentline(std::string_view line)
{
	return line.starts_with('%') &&
	       line.find_first_not_of(" \t\r", 1) == std::string_view::npos;
}

Entry wraparound(const Entry &tail, const Entry &head)
{
	Entry w = tail;
	w.bytes += head.bytes;
	w.inked = w.inked || head.inked;
	addopening(w, opening(head));
	// The tail comes first, so its own zero byte wins.
	if (w.zero < 0 && head.zero >= 0) {
		w.zero = head.zero;
		w.zeroline = head.zeroline;
	}
	// An empty head's '\0' must not replace the tail's last byte.
	if (head.bytes > 0)
		w.last = head.last;
	return w;
}
