// SPDX-License-Identifier: ISC
#include "scratch.h"

#include <cerrno>
#include <cstring>

#include "system.h"

namespace
{

// What the system said of the scratch file that it could not make or
// write, told under its folder.
Failure scratchfailure()
{
	return {Kind::scratchfailed, std::strerror(errno), scratchfolder()};
}

} // namespace

Failure openscratch(int (*make)(), Scratch &s)
{
	s.handle = Handle(make());
	if (s.handle.fd < 0)
		s.failed = scratchfailure();
	return s.failed;
}

void flush(Scratch &s)
{
	if (!s.failed && !writescratch(s.handle.fd, s.held))
		s.failed = scratchfailure();
	s.flushed += static_cast<std::int64_t>(s.held.size());
	s.held.clear();
}

void takeback(Scratch &s, std::int64_t at)
{
	if (at >= s.flushed) {
		s.held.resize(static_cast<std::size_t>(at - s.flushed));
		return;
	}
	s.held.clear();
	if (!s.failed && !seekscratch(s.handle.fd, at))
		s.failed = scratchfailure();
	s.flushed = at;
}

Failure endscratch(Scratch &s, std::int64_t &length)
{
	flush(s);
	length = position(s);
	if (!s.failed && !truncatescratch(s.handle.fd, length))
		s.failed = scratchfailure();
	return s.failed;
}
