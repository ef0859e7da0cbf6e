// SPDX-License-Identifier: ISC
#include "input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform.h"
#include "report.h"

namespace
{

// What the run says of a standard output the system names not.
constexpr const char *unnamed =
        "the system does not say which file it is, which could be the input: nothing is written";

// Whether the run must not read the file at path, whose match with
// standard output is output and with standard error is error: it says
// why, on standard error where that is not the file.
bool refused(const char *path, Match output, Match error)
{
	// A word would go into the file.
	if (error != apart)
		return true;
	if (output == same)
		say(path, 0, inputisoutput, "");
	else if (output == untold)
		say("standard output", 0, outputfailed, unnamed);
	return output != apart;
}

} // namespace

bool intooutput(std::span<const char *const> paths)
{
	// A file that is no regular file is not-a-file when it is opened,
	// whatever stream it is.
	auto regular = [](const char *path) { return !notafile(path); };
	if (std::any_of(paths.begin(), paths.end(),
	                [&](const char *path) { return regular(path) && pathmatch(path, 2) != apart; }))
		return true;
	bool found = false;
	for (const char *path : paths) {
		Match output = regular(path) ? pathmatch(path, 1) : apart;
		// Said once: it is the stream that is untold, whatever the file.
		if (found && output == untold)
			continue;
		found = refused(path, output, apart) || found;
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
	in.clock = now();
	in.before = stamp(in.handle);
	in.length = filesize(in.handle);
	if (in.length < 0) {
		closefile(in.handle);
		say(path, 0, notregular, "");
		return false;
	}
	// The file opened, whichever its name names now, is held to the
	// streams before a byte of it is read.
	if (refused(path, handlematch(in.handle, 1), handlematch(in.handle, 2))) {
		closefile(in.handle);
		return false;
	}
	return true;
}

bool racy(const Input &in)
{
	return in.before.modified > in.clock - second();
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
