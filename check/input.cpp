// SPDX-License-Identifier: ISC
#include "input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform.h"

namespace
{

// What the run says of a standard output the system names not.
constexpr const char *unnamed =
        "the system does not say which file it is, which could be the input: nothing is written";

// What refuses the run the file at path, whose match with standard
// output is output and with standard error is error: none where neither
// is it, unsaid where standard error is it.
Failure refusal(const char *path, Match output, Match error)
{
	// A word would go into the file.
	if (error != apart)
		return {inputisoutput, "", path, true};
	if (output == same)
		return {inputisoutput, "", path};
	if (output == untold)
		return {outputfailed, unnamed, "standard output"};
	return {};
}

} // namespace

std::vector<Failure> intooutput(std::span<const char *const> paths)
{
	// A file that is no regular file is not-a-file when it is opened,
	// whatever stream it is.
	auto regular = [](const char *path) { return !irregular(path); };
	for (const char *path : paths)
		if (regular(path) && pathmatch(path, 2) != apart)
			return {refusal(path, apart, same)};
	std::vector<Failure> refused;
	for (const char *path : paths) {
		Failure f = refusal(path, regular(path) ? pathmatch(path, 1) : apart, apart);
		// Said once, and not after another: it is the stream that is untold,
		// whatever the file.
		bool again = f.kind == outputfailed && !refused.empty();
		if (f.kind != none && !again)
			refused.push_back(f);
	}
	return refused;
}

Failure openinput(const char *path, Input &in)
{
	in.handle = openfile(path);
	if (in.handle < 0) {
		// A system that refuses to open a folder says only that access is denied.
		if (irregular(path))
			return {notafile, ""};
		return {cannotopen, std::strerror(errno)};
	}
	Failure failed;
	if (madeup(in.handle)) {
		failed = {notafile, "the system makes it up as it is read, whatever length it states"};
	} else {
		in.clock = now();
		in.before = stamp(in.handle);
		in.length = filesize(in.handle);
		// The file opened, whichever its name names now, is held to the
		// streams before a byte of it is read.
		failed = in.length < 0 ? Failure{notafile, ""}
		                       : refusal(path, handlematch(in.handle, 1), handlematch(in.handle, 2));
	}
	if (failed.kind != none)
		closefile(in.handle);
	return failed;
}

bool isoutput(const Failure &failed)
{
	return failed.kind == inputisoutput || failed.kind == outputfailed;
}

bool racy(const Input &in)
{
	return in.before.modified > in.clock - second();
}

Failure changes(const char *path, const Input &in)
{
	Stamp after = stamp(in.handle), atname = stampat(path);
	if (after.size != in.length)
		return {changed, "its length changed meanwhile, from " + std::to_string(in.length) +
		                         " to " + std::to_string(after.size) + " bytes"};
	if (after != in.before)
		return {changed, "written to meanwhile"};
	// A name removed meanwhile names nothing else: what was read stays whole.
	if (atname != Stamp{} && (atname.volume != after.volume || atname.index != after.index))
		return {changed, "replaced meanwhile: its name names another file now"};
	return {};
}
