// SPDX-License-Identifier: ISC
#include "input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform.h"
#include "report.h"

bool intooutput(std::span<const char *const> paths)
{
	auto is = [&](int fd) {
		return std::any_of(paths.begin(), paths.end(),
		                   [&](const char *path) { return isstream(path, fd); });
	};
	if (is(2))
		return true;
	bool found = false;
	for (const char *path : paths)
		if (isstream(path, 1)) {
			say(path, 0, inputisoutput, "");
			found = true;
		}
	return found;
}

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
	if (madeup(in.handle)) {
		closefile(in.handle);
		say(path, 0, notregular,
		    "the system makes it up as it is read, whatever length it states");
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
	Stamp after = stamp(in.handle), atname = stampat(path);
	std::string why;
	if (after.size != in.length)
		why = "its length changed meanwhile, from " + std::to_string(in.length) + " to " +
		      std::to_string(after.size) + " bytes";
	else if (after != in.before)
		why = "written to meanwhile";
	// A name removed meanwhile names nothing else: what was read stays whole.
	else if (atname != Stamp{} && (atname.volume != after.volume || atname.index != after.index))
		why = "replaced meanwhile: its name names another file now";
	if (why.empty())
		return true;
	say(path, 0, changed, why);
	return false;
}
