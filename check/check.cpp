// SPDX-License-Identifier: ISC
#include "check.h"

#include <cerrno>
#include <cstring>

#include "count.h"
#include "findings.h"
#include "platform.h"
#include "report.h"

int openinput(const char *path, std::int64_t &length)
{
	int handle = openfile(path);
	if (handle < 0) {
		say(path, 0, cannotopen, std::strerror(errno));
		return -1;
	}
	length = filesize(handle);
	if (length < 0) {
		closefile(handle);
		say(path, 0, notregular, "");
		return -1;
	}
	return handle;
}

int check(const char *path, bool table, bool quiet, bool named)
{
	std::int64_t length;
	int handle = openinput(path, length);
	if (handle < 0)
		return 2;
	std::string_view file = named ? path : "";
	Counts c;
	Findings f;
	if (table)
		tablehead(file);
	bool whole = count({readhandle, &handle}, length, c, [&](const Counted &counted) {
		if (table)
			tablerow(file, counted);
		judgeentry(f, c, counted);
	});
	// A file of another length now has changed since the count began.
	if (whole && filesize(handle) != length) {
		c.failed = {changed, ""};
		whole = false;
	}
	closefile(handle);
	if (!whole) {
		say(path, 0, c.failed.kind, c.failed.why);
		return 2;
	}
	judgefile(f, c);
	if (table) {
		tableend(file, c);
	} else {
		if (!quiet)
			summary(path, c);
		report(path, f);
	}
	return status(f);
}
