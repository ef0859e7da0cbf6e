// SPDX-License-Identifier: ISC
#include "check.h"

#include "count.h"
#include "findings.h"
#include "input.h"
#include "platform.h"
#include "report.h"

int check(const char *path, bool table, bool quiet, bool withpath)
{
	Input in;
	if (!openinput(path, in))
		return 2;
	std::string_view file = withpath ? path : "";
	Counts c;
	Findings f;
	bool whole = count({readhandle, &in.handle}, in.length, c, [&](const Counted &counted) {
		if (table)
			tablerow(file, counted);
		judgeentry(f, c, counted);
	});
	if (!whole) {
		closefile(in.handle);
		say(path, 0, c.failed.kind, c.failed.why);
		return 2;
	}
	bool same = unchanged(path, in);
	closefile(in.handle);
	if (!same)
		return 2;
	judgefile(f, c);
	if (table) {
		tableend(file, c);
	} else {
		if (!quiet)
			summary(path, c, f);
		report(path, f);
	}
	return status(f);
}
