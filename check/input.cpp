// SPDX-License-Identifier: ISC
#include "input.h"

#include <cerrno>
#include <cstring>

#include "platform.h"
#include "report.h"

bool openinput(const char *path, Input &in)
{
	in.handle = openfile(path);
	if (in.handle < 0) {
		// A system that refuses to open a folder says only that access is denied.
		if (notafile(path))
			say(path, 0, notregular, "");
		else
			say(path, 0, cannotopen, std::strerror(errno));
		return false;
	}
	in.before = stamp(in.handle);
	in.length = filesize(in.handle);
	if (in.length < 0) {
		closefile(in.handle);
		say(path, 0, notregular, "");
		return false;
	}
	return true;
}

bool unchanged(const char *path, const Input &in)
{
	Stamp after = stamp(in.handle);
	if (after == in.before && filesize(in.handle) == in.length)
		return true;
	bool same = after.volume == in.before.volume && after.index == in.before.index;
	say(path, 0, changed, same ? "written to meanwhile" : "replaced meanwhile");
	return false;
}
