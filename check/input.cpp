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

// What refuses the run the file at `path`, whose match with standard
// output is `output` and with standard error is `errors`: no failure
// where neither is it; where standard error is it, a failure of standard
// error, which nothing says, for a word would go into the file.
Failure refusal(const char *path, Match output, Match errors)
{
	if (errors != Match::apart)
		return {Kind::inputisoutput, "", standarderror};
	if (output == Match::same)
		return {Kind::inputisoutput, "", path};
	if (output == Match::untold)
		return {Kind::outputfailed, unnamed, "standard output"};
	return {};
}

} // namespace

std::vector<Failure> intooutput(std::span<const char *const> paths)
{
	// A file that is no regular file is not-a-file when it is opened,
	// whatever stream it is.
	auto regular = [](const char *path) { return !irregular(path); };
	for (const char *path : paths)
		if (regular(path) && pathmatch(path, 2) != Match::apart)
			return {refusal(path, Match::apart, Match::same)};
	std::vector<Failure> refused;
	for (const char *path : paths) {
		Failure f = refusal(path, regular(path) ? pathmatch(path, 1) : Match::apart, Match::apart);
		// Said once, and not after another: it is the stream that is untold,
		// whatever the file.
		bool again = f.kind == Kind::outputfailed && !refused.empty();
		if (f && !again)
			refused.push_back(f);
	}
	return refused;
}

Failure openinput(const char *path, Input &in)
{
	in.handle = Handle(openfile(path));
	int fd = in.handle.fd;
	if (fd < 0) {
		// A system that refuses to open a folder says only that access is denied.
		if (irregular(path))
			return {Kind::notafile, ""};
		return {Kind::cannotopen, std::strerror(errno)};
	}
	if (madeup(fd))
		return {Kind::notafile, "the system makes it up as it is read, whatever length it states"};
	in.clock = now();
	in.before = stamp(fd);
	in.length = filesize(fd);
	// The file opened, whichever its name names now, is held to the
	// streams before a byte of it is read.
	if (in.length < 0)
		return {Kind::notafile, ""};
	return refusal(path, handlematch(fd, 1), handlematch(fd, 2));
}

bool isoutput(const Failure &failed)
{
	return failed.kind == Kind::inputisoutput || failed.kind == Kind::outputfailed;
}

bool racy(const Input &in)
{
	return in.before.modified > in.clock - second();
}

Failure changes(const char *path, const Input &in)
{
	Stamp after = stamp(in.handle.fd), atname = stampat(path);
	if (after.size != in.length)
		return {Kind::changed, "its length changed meanwhile, from " + std::to_string(in.length) +
		                         " to " + std::to_string(after.size) + " bytes"};
	if (after != in.before)
		return {Kind::changed, "written to meanwhile"};
	// A name removed meanwhile names nothing else: what was read stays whole.
	if (atname != Stamp{} && (atname.volume != after.volume || atname.index != after.index))
		return {Kind::changed, "replaced meanwhile: its name names another file now"};
	return {};
}

Failure afterreading(const char *path, const Input &in, Failure failed)
{
	if (failed && failed.kind != Kind::notafile && failed.kind != Kind::cannotread)
		return failed;
	Failure moved = changes(path, in);
	return moved ? moved : failed;
}
